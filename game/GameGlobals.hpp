#ifndef KAVEL_GAME_GLOBALS_HPP
#define KAVEL_GAME_GLOBALS_HPP

#include <string>

#include "GameRandom.hpp"

class KavelColor;
class KavelFont;
class KavelGraphicsContext;
class KavelSystem;
class KavelTimer;

// Process-wide values of the game. `main` fills the system objects and the real
// window size before the game is built, Laser::Setup the laser values; everything
// else only reads them, on the main thread. The pointers are borrowed from the
// system, which owns what they point at.
extern int screen_width;
extern int screen_height;
// Only scales the laser's core light.
extern int frame_rate;
extern double laser_width;
extern double laser_duration;
extern KavelSystem* game_system;
extern KavelGraphicsContext* game_window;
extern KavelTimer* game_timer;
extern KavelFont* game_font;
extern std::string ok_pointer_path;
extern std::string no_pointer_path;

// Every later OpenGL primitive adds its colour to what the target holds.
void SetAdditiveBlending();

// A filled disc shaded from the centre colour to the rim colour, as a triangle fan
// of the centre and 361 rim points one degree apart, the first and the last the same
// point. The colours go to OpenGL as their float channels, premultiplied or not as
// they were made. Window pixels, y downward.
void DrawShadedDisc(float cx, float cy, float radius, const KavelColor& centre, const KavelColor& rim);

// The immediate-mode entry points DrawShadedDisc goes through: OpenGL's own unless a
// test puts recorders in their place to check the geometry without a context.
struct ImmediateModeCalls {
  void (*begin)(unsigned int mode);
  void (*color4d)(double r, double g, double b, double a);
  void (*vertex2d)(double x, double y);
  void (*end)();
};
extern ImmediateModeCalls immediate_mode_calls;

#endif
