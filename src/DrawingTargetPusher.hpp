#ifndef KAVEL_DRAWING_TARGET_PUSHER_HPP
#define KAVEL_DRAWING_TARGET_PUSHER_HPP

class KavelGraphicsContext;
class KavelImage;

// Draws into an image for the scope's lifetime, then returns to the target before.
class DrawingTargetPusher {
 public:
  DrawingTargetPusher(KavelGraphicsContext* context, KavelImage* image);
  DrawingTargetPusher(const DrawingTargetPusher&) = delete;
  DrawingTargetPusher& operator=(const DrawingTargetPusher&) = delete;
  ~DrawingTargetPusher();

 private:
  KavelGraphicsContext* context;
};

#endif
