/*
 * Holds a transform behind a handle that owns it through a shared pointer, giving deep copies and
 * forwarding each operation to the held TransformBase. Copy construction clones the other's
 * transform. Copy assignment and Assign copy values into the transform already held, and clone
 * only when none is held. Every forwarding method goes through Held, which throws a KavelException
 * naming the calling method when the handle is null, and then returns the handle so calls chain.
 */
#include "Transform.hpp"

#include "KavelException.hpp"
#include "StringUtils.hpp"
#include "TransformBase.hpp"

Transform::Transform() = default;

Transform::Transform(TransformBase* base) : transform_base(base) {}

// A copy of a null handle is null; otherwise it gets its own clone, so the two handles never share
// a transform.
Transform::Transform(const Transform& other)
    : transform_base(other.transform_base ? other.transform_base->Clone() : nullptr) {}

Transform& Transform::operator=(const Transform& other) {
  if (this == &other) return *this;
  // Assigning a null handle drops the held transform, making this handle null too.
  if (!other.transform_base) {
    transform_base.reset();
  } else if (transform_base) {
    transform_base->Copy(other.transform_base.get());
  } else {
    transform_base.reset(other.transform_base->Clone());
  }
  return *this;
}

Transform::~Transform() = default;

Transform& Transform::Assign(const TransformBase* base) {
  if (!base) throw KavelException("Transform::Assign(TransformBase*) : the transform given is NULL!");
  if (transform_base) {
    transform_base->Copy(base);
  } else {
    transform_base.reset(base->Clone());
  }
  return *this;
}

TransformBase& Transform::Held(const char* site) const {
  if (!transform_base) throw KavelException(StringPrintF("%s : the handle holds no transform!", site));
  return *transform_base;
}

Transform& Transform::Rotate(double angle, double x, double y, double z) {
  Held("Transform& Transform::Rotate(double, double, double, double)").Rotate(angle, x, y, z);
  return *this;
}

Transform& Transform::Scale(double x, double y, double z) {
  Held("Transform& Transform::Scale(double, double, double)").Scale(x, y, z);
  return *this;
}

Transform& Transform::Translate(double x, double y, double z) {
  Held("Transform& Transform::Translate(double, double, double)").Translate(x, y, z);
  return *this;
}

Transform& Transform::Invert() {
  Held("Transform& Transform::Invert()").Invert();
  return *this;
}

Transform& Transform::Identity() {
  Held("Transform& Transform::Identity()").SetIdentity();
  return *this;
}

Transform& Transform::SetToViewTransform() {
  // The held transform takes the backend's current view transform, and its earlier values are
  // lost.
  Held("Transform& Transform::SetToViewTransform()").GetViewTransform();
  return *this;
}

Transform& Transform::SetToProjectionTransform() {
  Held("Transform& Transform::SetToProjectionTransform()").GetProjectionTransform();
  return *this;
}

Transform& Transform::Compose(const Transform& other) {
  TransformBase& mine = Held("Transform& Transform::Compose(const Transform&)");
  const TransformBase& theirs = other.Held("Transform& Transform::Compose(const Transform&) (the other handle)");
  mine.ComposeWith(&theirs);
  return *this;
}
