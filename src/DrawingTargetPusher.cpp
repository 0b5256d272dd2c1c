/*
 * Pairs a push of the context's drawing target with its pop at scope end, even when the scope
 * throws.
 */
#include "DrawingTargetPusher.hpp"

#include "KavelGraphicsContext.hpp"

DrawingTargetPusher::DrawingTargetPusher(KavelGraphicsContext* context, KavelImage* image) : context(context) {
  context->PushDrawingTarget(image);
}

DrawingTargetPusher::~DrawingTargetPusher() { context->PopDrawingTarget(); }
