#ifndef KAVEL_ALLEGRO5_COLOR_HPP
#define KAVEL_ALLEGRO5_COLOR_HPP

#include <allegro5/allegro.h>

#include "KavelColor.hpp"

// The colour a drawing operation hands to Allegro: the four float channels, taken
// as they are (a colour made premultiplied stays premultiplied).
ALLEGRO_COLOR GetAllegroColor(KavelColor c);

// A colour read back from Allegro, through the integer constructor: while the
// premultiply default is on, a pixel read as (200, 100, 50, 128) gives
// (100, 50, 25, 128).
KavelColor GetKavelColor(ALLEGRO_COLOR c);

#endif
