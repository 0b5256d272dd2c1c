/*
 * Backs the framework's transform with one ALLEGRO_TRANSFORM that each operation changes in place,
 * returning *this so calls can be chained. Copy and ComposeWith reach the other matrix through
 * AllegroTransform. The copy constructor and the assignment both go through Copy. The two getters
 * use CopyOrIdentity to read Allegro's current matrices.
 */
#include "Allegro5TransformBase.hpp"

#include "KavelException.hpp"

namespace {

// dynamic_cast turns a null pointer into null as well, so one check and one message cover both a
// missing transform and one of another class.
const Allegro5TransformBase& AllegroTransform(const TransformBase* other, const char* message) {
  const Allegro5TransformBase* allegro = dynamic_cast<const Allegro5TransformBase*>(other);
  if (!allegro) throw KavelException(message);
  return *allegro;
}

// Allegro gives no transform when the thread has no target bitmap.
void CopyOrIdentity(ALLEGRO_TRANSFORM* to, const ALLEGRO_TRANSFORM* from) {
  if (from) {
    al_copy_transform(to, from);
  } else {
    al_identity_transform(to);
  }
}

}  // namespace

Allegro5TransformBase::Allegro5TransformBase() { al_identity_transform(&a5transform); }

Allegro5TransformBase::Allegro5TransformBase(const ALLEGRO_TRANSFORM& transform) {
  al_copy_transform(&a5transform, &transform);
}

// The base part is copied by TransformBase(other). Copy cannot throw here, because other is always
// of this class.
Allegro5TransformBase::Allegro5TransformBase(const Allegro5TransformBase& other) : TransformBase(other) {
  al_identity_transform(&a5transform);
  Copy(&other);
}

// Only the matrix is copied. Self-assignment is harmless because Copy skips a copy onto itself.
Allegro5TransformBase& Allegro5TransformBase::operator=(const Allegro5TransformBase& other) {
  Copy(&other);
  return *this;
}

Allegro5TransformBase::~Allegro5TransformBase() = default;

TransformBase& Allegro5TransformBase::Rotate(double angle, double x, double y, double z) {
  // Allegro takes the axis first and the angle last, the reverse of this method's order.
  al_rotate_transform_3d(&a5transform, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                         static_cast<float>(angle));
  return *this;
}

TransformBase& Allegro5TransformBase::Scale(double x, double y, double z) {
  al_scale_transform_3d(&a5transform, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  return *this;
}

TransformBase& Allegro5TransformBase::Translate(double x, double y, double z) {
  al_translate_transform_3d(&a5transform, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  return *this;
}

TransformBase& Allegro5TransformBase::Invert() {
  al_invert_transform(&a5transform);
  return *this;
}

TransformBase& Allegro5TransformBase::Copy(const TransformBase* other) {
  const Allegro5TransformBase& source =
      AllegroTransform(other, "Allegro5TransformBase::Copy(Allegro5TransformBase*) : transform_base is NULL!\n");
  // A copy onto itself is skipped, leaving the matrix untouched.
  if (&source != this) al_copy_transform(&a5transform, &source.a5transform);
  return *this;
}

TransformBase& Allegro5TransformBase::ComposeWith(const TransformBase* other) {
  const Allegro5TransformBase& source =
      AllegroTransform(other, "Allegro5TransformBase::ComposeWith(Allegro5TransformBase*) : transform_base is NULL!\n");
  // Composing with itself must read the matrix as it was before the product.
  const ALLEGRO_TRANSFORM factor = source.a5transform;
  al_compose_transform(&a5transform, &factor);
  return *this;
}

TransformBase& Allegro5TransformBase::SetIdentity() {
  al_identity_transform(&a5transform);
  return *this;
}

TransformBase& Allegro5TransformBase::GetViewTransform() {
  CopyOrIdentity(&a5transform, al_get_current_transform());
  return *this;
}

TransformBase& Allegro5TransformBase::GetProjectionTransform() {
  CopyOrIdentity(&a5transform, al_get_current_projection_transform());
  return *this;
}

// A new heap object made through the copy constructor, so it starts with an equal matrix.
TransformBase* Allegro5TransformBase::Clone() const { return new Allegro5TransformBase(*this); }
