#include "TargetBitmapGuard.hpp"

TargetBitmapGuard::TargetBitmapGuard(ALLEGRO_BITMAP* bitmap)
    : previous(al_get_target_bitmap()), changed(false), active(false) {
  if (!bitmap) return;
  if (bitmap != previous) {
    al_set_target_bitmap(bitmap);
    changed = true;
  }
  active = true;
}

TargetBitmapGuard::~TargetBitmapGuard() {
  // A null previous target is restored too: it also releases the display the
  // guarded bitmap made current, as it was before.
  if (changed) al_set_target_bitmap(previous);
}
