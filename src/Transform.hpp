#ifndef KAVEL_TRANSFORM_HPP
#define KAVEL_TRANSFORM_HPP

#include <memory>

class TransformBase;

// A value handle over a transform: copies are deep, and assignment gives the
// values to the transform the handle already holds rather than replacing it.
// A handle may hold no transform (a null handle); the operations that forward to
// the transform refuse a null handle with a KavelException.
class Transform {
 public:
  Transform();
  // Takes ownership of the transform.
  explicit Transform(TransformBase* base);
  Transform(const Transform& other);
  Transform(Transform&& other) noexcept = default;
  Transform& operator=(const Transform& other);
  ~Transform();

  // Copy into the held transform, or hold a clone when null; a null transform is
  // refused with a KavelException.
  Transform& Assign(const TransformBase* base);
  bool IsNull() const { return transform_base == nullptr; }
  TransformBase* Base() const { return transform_base.get(); }

  Transform& Rotate(double angle, double x, double y, double z);
  Transform& Scale(double x, double y, double z);
  Transform& Translate(double x, double y, double z);
  Transform& Invert();
  Transform& Identity();
  Transform& SetToViewTransform();
  Transform& SetToProjectionTransform();
  Transform& Compose(const Transform& other);

 private:
  TransformBase& Held(const char* site) const;
  std::shared_ptr<TransformBase> transform_base;
};

#endif
