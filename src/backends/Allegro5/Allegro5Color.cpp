/*
 * Converts colours between the framework and Allegro: float channels go straight to al_map_rgba_f,
 * and colours come back as 0–255 bytes.
 */
#include "Allegro5Color.hpp"

ALLEGRO_COLOR GetAllegroColor(KavelColor c) { return al_map_rgba_f(c.fr, c.fg, c.fb, c.fa); }

KavelColor GetKavelColor(ALLEGRO_COLOR c) {
  unsigned char r = 0;
  unsigned char g = 0;
  unsigned char b = 0;
  unsigned char a = 0;
  al_unmap_rgba(c, &r, &g, &b, &a);
  return KavelColor(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b), static_cast<int>(a));
}
