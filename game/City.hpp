#ifndef KAVEL_CITY_HPP
#define KAVEL_CITY_HPP

#include <allegro5/allegro.h>

#include <string>

#include "Allegro5Image.hpp"
#include "Shield.hpp"

class KavelGraphicsContext;

// The city the player defends: a bitmap scaled to the window's width, standing on the
// window's bottom edge, with a shield arched over it. `original` keeps the scaled city
// as loaded; `workingcopy` is what explosions erase during a game. A pixel stands
// unless it is transparent black (0, 0, 0, 0); magenta in the bitmap becomes
// transparent black when the city loads. Drawing and loading go through game_window.
class City {
 public:
  // Throws KavelException when the bitmap does not load, is 0 pixels wide or has no
  // standing pixel, when either scaled image cannot be allocated, and when there is no
  // game window to build the city with.
  City(std::string name, std::string path, int width, int height);
  City(const City&) = delete;
  City& operator=(const City&) = delete;

  void Draw();
  // The city whole again and its shield full. The window's drawing target is left as
  // it was.
  void Reset();
  // A disc of transparent black on the context's current target, in window
  // coordinates. The caller makes `workingcopy` the target and sets the copy blender,
  // so the covered pixels are replaced rather than blended.
  void EraseCircle(KavelGraphicsContext* context, int x, int y, int r);
  void DamageShield(double area);
  // Standing pixels at the last recount over those of the whole city.
  double FractionLeft() const;
  // The shield band, or a standing pixel of the working copy. Reads the unlocked copy.
  bool HitTest(int x, int y);
  bool ShieldHitTest(int x, int y) const;
  // Once a step: recounts the standing pixels of the working copy.
  void RecountPixels();

  const std::string& Name() const { return name; }
  int X() const { return x; }
  int Y() const { return y; }
  int Total() const { return total; }
  int Left() const { return left; }
  const Shield& GetShield() const { return shield; }

  // The game reads and draws into them directly (collisions erase `workingcopy`).
  Allegro5Image original;
  Allegro5Image workingcopy;

 private:
  std::string name;
  int x;
  int y;
  int total;
  int left;
  Shield shield;
};

// The number of pixels whose four 8-bit channels, as al_get_pixel and al_unmap_rgba
// give them, equal (r, g, b, a); 0 without an image or bitmap. Locks the whole bitmap
// read-only for the count. A bitmap whose channels are bytes (every bitmap of the game)
// is counted from its words, any other pixel by pixel.
int CountPixelsRGBA(Allegro5Image* image, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
// The same count through al_get_pixel and al_unmap_rgba for every pixel, on a bitmap
// that is locked for reading or not locked at all: the way every other format is
// counted.
int CountPixelsRGBAEachPixel(ALLEGRO_BITMAP* bitmap, unsigned char r, unsigned char g, unsigned char b,
                             unsigned char a);
int CountPixelsOfColor(Allegro5Image* image, ALLEGRO_COLOR color);

#endif
