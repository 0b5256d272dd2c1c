/*
 * Defines the game's process-wide values and two OpenGL drawing helpers. One switches blending to
 * plain addition. The other draws a shaded disc through the replaceable immediate_mode_calls
 * table, which starts out pointing at OpenGL's own entry points.
 */
#include "GameGlobals.hpp"

#include <GL/gl.h>

#include <cmath>

#include "KavelColor.hpp"

int screen_width = 1024;
int screen_height = 768;
int frame_rate = 60;
double laser_width = 25.0;
double laser_duration = 0.5;
KavelSystem* game_system = nullptr;
KavelGraphicsContext* game_window = nullptr;
KavelTimer* game_timer = nullptr;
KavelFont* game_font = nullptr;
std::string ok_pointer_path = "Data/Images/OkPointer.bmp";
std::string no_pointer_path = "Data/Images/NoPointer.bmp";

ImmediateModeCalls immediate_mode_calls = {&glBegin, &glColor4d, &glVertex2d, &glEnd};

void SetAdditiveBlending() {
  glEnable(GL_BLEND);
  // Source and destination both weighted by one, so each primitive's colour is summed with what
  // the target already holds.
  glBlendFunc(GL_ONE, GL_ONE);
}

void DrawShadedDisc(float cx, float cy, float radius, const KavelColor& centre, const KavelColor& rim) {
  const double pi = 3.14159265358979323846;
  immediate_mode_calls.begin(GL_TRIANGLE_FAN);
  // The fan's first vertex is the centre in its own colour; every rim vertex after it takes the
  // rim colour, and the default smooth shading blends between them.
  immediate_mode_calls.color4d(centre.fr, centre.fg, centre.fb, centre.fa);
  immediate_mode_calls.vertex2d(cx, cy);
  immediate_mode_calls.color4d(rim.fr, rim.fg, rim.fb, rim.fa);
  for (int degrees = 0; degrees <= 360; ++degrees) {
    // 360 degrees is taken as 0 so that the fan closes on exactly its first rim point,
    // where the rounding of 2 pi would leave a hairline gap.
    const double angle = (degrees % 360) * pi / 180.0;
    immediate_mode_calls.vertex2d(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
  }
  immediate_mode_calls.end();
}
