/*
 * Connects the framework's transform stacks to Allegro. New transforms are Allegro5TransformBase
 * objects, and reads copy Allegro's current matrices into fresh ones. The Apply methods pass a
 * matrix to Allegro only when the calling thread has a target bitmap. SyncTransforms and
 * ResetTransforms clear both stacks and push one entry on each, taken from Allegro's state or
 * built from the target's size.
 */
#include "Allegro5Transformer.hpp"

#include <allegro5/allegro.h>

#include "Allegro5TransformBase.hpp"
#include "KavelException.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelImage.hpp"

namespace {

// The returned reference points into transform and stays valid only as long as it does. A null
// pointer fails the cast and throws too.
const ALLEGRO_TRANSFORM& Matrix(TransformBase* transform, const char* site) {
  Allegro5TransformBase* allegro = dynamic_cast<Allegro5TransformBase*>(transform);
  if (!allegro) throw KavelException(std::string(site) + " : the transform is not an Allegro5TransformBase!");
  return allegro->a5transform;
}

}  // namespace

Allegro5Transformer::Allegro5Transformer() = default;

Allegro5Transformer::~Allegro5Transformer() {
  view_stack.clear();
  projection_stack.clear();
}

TransformBase* Allegro5Transformer::PrivateCreateTransform() { return new Allegro5TransformBase(); }

// The new object starts as the identity and keeps it when the thread has no target bitmap.
TransformBase* Allegro5Transformer::PrivateGetViewTransform() {
  Allegro5TransformBase* transform = new Allegro5TransformBase();
  transform->GetViewTransform();
  return transform;
}

TransformBase* Allegro5Transformer::PrivateGetProjectionTransform() {
  Allegro5TransformBase* transform = new Allegro5TransformBase();
  transform->GetProjectionTransform();
  return transform;
}

void Allegro5Transformer::ApplyViewTransform(TransformBase* transform) {
  const ALLEGRO_TRANSFORM& matrix = Matrix(transform, "void Allegro5Transformer::ApplyViewTransform(TransformBase*)");
  // Allegro's use functions act on the target bitmap, so the matrix is passed on only when one
  // exists.
  if (al_get_target_bitmap()) al_use_transform(&matrix);
}

void Allegro5Transformer::ApplyProjectionTransform(TransformBase* transform) {
  const ALLEGRO_TRANSFORM& matrix =
      Matrix(transform, "void Allegro5Transformer::ApplyProjectionTransform(TransformBase*)");
  if (al_get_target_bitmap()) al_use_projection_transform(&matrix);
}

void Allegro5Transformer::SyncTransforms(KavelGraphicsContext*) {
  view_stack.clear();
  projection_stack.clear();
  PushViewTransform(GetViewTransform());
  PushProjectionTransform(GetProjectionTransform());
}

void Allegro5Transformer::ResetTransforms(KavelGraphicsContext* context) {
  view_stack.clear();
  projection_stack.clear();
  PushViewTransform(CreateTransform());

  // For a 640 by 480 target, x 0 to 640 maps to -1 to 1, so x 320 lands at 0, and y 0 to 480 maps
  // to 1 to -1. A zero in either dimension keeps the identity.
  int width = 0;
  int height = 0;
  KavelImage* target = context ? context->GetDrawingTarget() : nullptr;
  if (target) {
    width = target->Width();
    height = target->Height();
  } else if (ALLEGRO_BITMAP* bitmap = al_get_target_bitmap()) {
    width = al_get_bitmap_width(bitmap);
    height = al_get_bitmap_height(bitmap);
  }
  Allegro5TransformBase* projection = new Allegro5TransformBase();
  if (width != 0 && height != 0) {
    al_orthographic_transform(&projection->a5transform, 0.0f, 0.0f, -1.0f, static_cast<float>(width),
                              static_cast<float>(height), 1.0f);
  }
  PushProjectionTransform(Transform(projection));
}
