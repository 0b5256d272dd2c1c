#ifndef KAVEL_ALLEGRO5_TRANSFORM_BASE_HPP
#define KAVEL_ALLEGRO5_TRANSFORM_BASE_HPP

#include <allegro5/allegro.h>

#include "TransformBase.hpp"

// One Allegro transform matrix. The double arguments are narrowed to Allegro's
// floats. Another transform given to Copy or ComposeWith must be of this class; a
// null one, or one of another backend, is refused with a KavelException and the
// matrix stays as it was.
class Allegro5TransformBase : public TransformBase {
 public:
  // The identity.
  Allegro5TransformBase();
  explicit Allegro5TransformBase(const ALLEGRO_TRANSFORM& transform);
  Allegro5TransformBase(const Allegro5TransformBase& other);
  Allegro5TransformBase& operator=(const Allegro5TransformBase& other);
  ~Allegro5TransformBase() override;

  // The angle is in radians; the axis is taken to be of unit length (a longer one
  // also scales).
  TransformBase& Rotate(double angle, double x, double y, double z) override;
  TransformBase& Scale(double x, double y, double z) override;
  TransformBase& Translate(double x, double y, double z) override;
  // Exact for 2D transforms only, as Allegro's inversion is.
  TransformBase& Invert() override;
  TransformBase& Copy(const TransformBase* other) override;
  // The result first applies this transform, then the other.
  TransformBase& ComposeWith(const TransformBase* other) override;
  TransformBase& SetIdentity() override;
  // Copies of the calling thread's target bitmap's transforms; the identity when
  // the thread has no target bitmap.
  TransformBase& GetViewTransform() override;
  TransformBase& GetProjectionTransform() override;
  TransformBase* Clone() const override;

  ALLEGRO_TRANSFORM a5transform;
};

#endif
