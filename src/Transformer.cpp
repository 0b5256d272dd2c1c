/*
 * Keeps a graphics context's view and projection stacks and keeps the backend in step with them.
 * The public push, set and pop methods share three private helpers. Each helper takes the stack,
 * the backend's apply method as a member-function pointer (so the virtual override runs) and the
 * caller's name for error messages. Each change ends by applying the transform now in use. The
 * backend's Private methods make raw transforms, which CreateTransform and the Get methods wrap in
 * owning handles.
 */
#include "Transformer.hpp"

#include "KavelException.hpp"
#include "StringUtils.hpp"
#include "TransformBase.hpp"

Transformer::Transformer() = default;

Transformer::~Transformer() = default;

Transform Transformer::CreateTransform() { return Transform(PrivateCreateTransform()); }

Transform Transformer::GetViewTransform() { return Transform(PrivateGetViewTransform()); }

Transform Transformer::GetProjectionTransform() { return Transform(PrivateGetProjectionTransform()); }

void Transformer::Push(std::deque<Transform>& stack, const Transform& transform, ApplyFunction apply,
                       const char* site) {
  if (transform.IsNull()) throw KavelException(StringPrintF("%s : the transform handle is NULL!", site));
  // push_back copies the handle, and that copy clones its transform, so later changes to the
  // caller's handle do not reach the stack.
  stack.push_back(transform);
  (this->*apply)(transform.Base());
}

void Transformer::Set(std::deque<Transform>& stack, const Transform& transform, ApplyFunction apply, const char* site) {
  if (transform.IsNull()) throw KavelException(StringPrintF("%s : the transform handle is NULL!", site));
  if (stack.empty()) throw KavelException(StringPrintF("%s : the stack is empty, there is no top to set!", site));
  // The top keeps its own transform object and only takes the handle's values, or clones them if
  // the top was null.
  stack.back() = transform;
  (this->*apply)(transform.Base());
}

void Transformer::Pop(std::deque<Transform>& stack, ApplyFunction apply, const char* site) {
  if (stack.empty()) return;
  stack.pop_back();
  // Emptying the stack refills it with a fresh identity, so the backend is not left without a
  // transform; a null one from the backend throws.
  if (stack.empty()) {
    Transform identity = CreateTransform();
    if (identity.IsNull()) throw KavelException(StringPrintF("%s : no identity transform was made!", site));
    stack.push_back(std::move(identity));
  }
  if (stack.back().IsNull()) throw KavelException(StringPrintF("%s : the new top is a NULL transform!", site));
  (this->*apply)(stack.back().Base());
}

void Transformer::PushViewTransform(const Transform& transform) {
  Push(view_stack, transform, &Transformer::ApplyViewTransform,
       "void Transformer::PushViewTransform(const Transform&)");
}

void Transformer::PushProjectionTransform(const Transform& transform) {
  Push(projection_stack, transform, &Transformer::ApplyProjectionTransform,
       "void Transformer::PushProjectionTransform(const Transform&)");
}

void Transformer::SetViewTransform(const Transform& transform) {
  Set(view_stack, transform, &Transformer::ApplyViewTransform, "void Transformer::SetViewTransform(const Transform&)");
}

void Transformer::SetProjectionTransform(const Transform& transform) {
  Set(projection_stack, transform, &Transformer::ApplyProjectionTransform,
      "void Transformer::SetProjectionTransform(const Transform&)");
}

void Transformer::PopViewTransform() {
  Pop(view_stack, &Transformer::ApplyViewTransform, "void Transformer::PopViewTransform()");
}

void Transformer::PopProjectionTransform() {
  Pop(projection_stack, &Transformer::ApplyProjectionTransform, "void Transformer::PopProjectionTransform()");
}
