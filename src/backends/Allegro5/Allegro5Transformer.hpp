#ifndef KAVEL_ALLEGRO5_TRANSFORMER_HPP
#define KAVEL_ALLEGRO5_TRANSFORMER_HPP

#include "Transformer.hpp"

class KavelGraphicsContext;
class TransformBase;

// Hands the tops of the stacks to Allegro as the calling thread's target bitmap's
// view and projection transforms. Without a target bitmap Allegro has nothing to
// apply them to: they are then only kept on the stacks, and what is read back is
// the identity. Applying a transform of another backend is refused with a
// KavelException.
class Allegro5Transformer : public Transformer {
 public:
  Allegro5Transformer();
  ~Allegro5Transformer() override;

  TransformBase* PrivateCreateTransform() override;
  TransformBase* PrivateGetViewTransform() override;
  TransformBase* PrivateGetProjectionTransform() override;
  void ApplyViewTransform(TransformBase* transform) override;
  // Allegro ignores it for a memory bitmap, which always draws orthographically.
  void ApplyProjectionTransform(TransformBase* transform) override;
  // Each stack holds one copy of Allegro's current transform afterwards; the
  // context is not used.
  void SyncTransforms(KavelGraphicsContext* context) override;
  // An identity view and the orthographic projection of the context's drawing
  // target, from (0, 0) to its size with near -1 and far 1. Without a drawing
  // target the size is that of Allegro's target bitmap; with no size at all the
  // projection stays the identity rather than dividing by zero.
  void ResetTransforms(KavelGraphicsContext* context) override;
};

#endif
