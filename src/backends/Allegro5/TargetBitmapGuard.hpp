#ifndef KAVEL_TARGET_BITMAP_GUARD_HPP
#define KAVEL_TARGET_BITMAP_GUARD_HPP

#include <allegro5/allegro.h>

// Makes a bitmap the calling thread's target for the scope's lifetime and then
// restores the target it found. Allegro keeps some state (the clip, the transforms)
// with each bitmap but sets it only on the target, so such calls switch briefly.
// The target is switched only when it differs, and a null bitmap switches nothing.
class TargetBitmapGuard {
 public:
  explicit TargetBitmapGuard(ALLEGRO_BITMAP* bitmap);
  TargetBitmapGuard(const TargetBitmapGuard&) = delete;
  TargetBitmapGuard& operator=(const TargetBitmapGuard&) = delete;
  ~TargetBitmapGuard();

  // Whether the guarded bitmap is the target now (false for a null bitmap).
  bool Active() const { return active; }

 private:
  ALLEGRO_BITMAP* previous;
  bool changed;
  bool active;
};

#endif
