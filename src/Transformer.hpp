#ifndef KAVEL_TRANSFORMER_HPP
#define KAVEL_TRANSFORMER_HPP

#include <deque>

#include "Transform.hpp"

class KavelGraphicsContext;
class TransformBase;

// A graphics context's stacks of view and projection transforms (newest at the
// back); the top of each is the one the backend draws with.
class Transformer {
 public:
  Transformer();
  Transformer(const Transformer&) = delete;
  Transformer& operator=(const Transformer&) = delete;

  // A new identity transform, owned by the caller.
  virtual TransformBase* PrivateCreateTransform() = 0;
  // New transforms copied from the backend's current view or projection.
  virtual TransformBase* PrivateGetViewTransform() = 0;
  virtual TransformBase* PrivateGetProjectionTransform() = 0;
  // The backend uses the transform as its current view or projection.
  virtual void ApplyViewTransform(TransformBase* transform) = 0;
  virtual void ApplyProjectionTransform(TransformBase* transform) = 0;
  // Both stacks start again from the backend's current transforms.
  virtual void SyncTransforms(KavelGraphicsContext* context) = 0;
  // Both stacks start again from an identity view and a projection fitted to the
  // context's drawing target.
  virtual void ResetTransforms(KavelGraphicsContext* context) = 0;
  virtual ~Transformer();

  Transform CreateTransform();
  Transform GetViewTransform();
  Transform GetProjectionTransform();

  // Pushing stores a deep copy and applies the given handle's transform. A null
  // handle is refused with a KavelException.
  void PushViewTransform(const Transform& transform);
  void PushProjectionTransform(const Transform& transform);
  // The top takes the handle's values and the handle's transform is applied. A
  // null handle, or an empty stack (before the first sync or reset), is refused
  // with a KavelException.
  void SetViewTransform(const Transform& transform);
  void SetProjectionTransform(const Transform& transform);
  // Nothing on an empty stack; a stack that the pop empties gets an identity, so
  // there is always a transform in use once one was pushed.
  void PopViewTransform();
  void PopProjectionTransform();

  const std::deque<Transform>& ViewStack() const { return view_stack; }
  const std::deque<Transform>& ProjectionStack() const { return projection_stack; }

 protected:
  std::deque<Transform> view_stack;
  std::deque<Transform> projection_stack;

 private:
  typedef void (Transformer::*ApplyFunction)(TransformBase*);
  void Push(std::deque<Transform>& stack, const Transform& transform, ApplyFunction apply, const char* site);
  void Set(std::deque<Transform>& stack, const Transform& transform, ApplyFunction apply, const char* site);
  void Pop(std::deque<Transform>& stack, ApplyFunction apply, const char* site);
};

#endif
