/*
 * Owns one Allegro cursor built from an image's Allegro bitmap. Create frees any earlier cursor,
 * checks the focus against the bitmap's size, makes the cursor and enlists a Free with
 * Allegro5Workers. Free withdraws that enlistment before destroying the cursor.
 */
#include "Allegro5MousePointer.hpp"

#include "Allegro5Image.hpp"
#include "Allegro5Workers.hpp"
#include "KavelImage.hpp"

Allegro5MousePointer::Allegro5MousePointer() : cursor(nullptr) {}

Allegro5MousePointer::Allegro5MousePointer(int type, bool system, KavelImage* image, int focus_x, int focus_y)
    : cursor(nullptr) {
  Create(type, system, image, focus_x, focus_y);
}

Allegro5MousePointer::~Allegro5MousePointer() { Free(); }

bool Allegro5MousePointer::Create(int type, bool system, KavelImage* image, int focus_x, int focus_y) {
  Free();
  ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image);
  if (!bitmap || !al_is_system_installed()) return false;
  // The focus is checked as the info holds it, not as passed, and the info is stored only once the
  // cursor exists, so a failure keeps the old info.
  const MousePointerInfo wanted(type, image, focus_x, focus_y, system);
  const int w = al_get_bitmap_width(bitmap);
  const int h = al_get_bitmap_height(bitmap);
  if (wanted.focus_x < 0 || wanted.focus_y < 0 || wanted.focus_x >= w || wanted.focus_y >= h) return false;
  cursor = al_create_mouse_cursor(bitmap, wanted.focus_x, wanted.focus_y);
  if (!cursor) return false;
  // Uninstalling Allegro's system neither frees a cursor nor leaves a way to
  // destroy it afterwards: it goes before Allegro does.
  Allegro5Workers::Enlist(this, [this] { Free(); });
  info = wanted;
  return true;
}

void Allegro5MousePointer::Free() {
  if (!cursor) return;
  // Withdrawn first, so the enlisted Free is not kept for a cursor already gone.
  Allegro5Workers::Discharge(this);
  // Once Allegro's system is uninstalled, the cursor is only forgotten.
  if (al_is_system_installed()) al_destroy_mouse_cursor(cursor);
  cursor = nullptr;
}

bool Allegro5MousePointer::Valid() { return cursor != nullptr; }
