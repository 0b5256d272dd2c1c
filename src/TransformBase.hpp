#ifndef KAVEL_TRANSFORM_BASE_HPP
#define KAVEL_TRANSFORM_BASE_HPP

// One view or projection transform; the backend supplies the matrix. Every
// operation that changes the transform returns the transform itself.
class TransformBase {
 public:
  virtual ~TransformBase();

  // Rotates by the angle (radians) about the axis (x, y, z).
  virtual TransformBase& Rotate(double angle, double x, double y, double z) = 0;
  virtual TransformBase& Scale(double x, double y, double z) = 0;
  virtual TransformBase& Translate(double x, double y, double z) = 0;
  virtual TransformBase& Invert() = 0;
  // Takes the other transform's values.
  virtual TransformBase& Copy(const TransformBase* other) = 0;
  // Combines the other transform into this one.
  virtual TransformBase& ComposeWith(const TransformBase* other) = 0;
  virtual TransformBase& SetIdentity() = 0;
  // This becomes a copy of the backend's current view or projection transform.
  virtual TransformBase& GetViewTransform() = 0;
  virtual TransformBase& GetProjectionTransform() = 0;
  // A new transform of the same values, owned by the caller.
  virtual TransformBase* Clone() const = 0;

 protected:
  TransformBase() = default;
  TransformBase(const TransformBase&) = default;
  TransformBase& operator=(const TransformBase&) = default;
};

#endif
