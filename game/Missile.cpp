#include "Missile.hpp"

#include <climits>
#include <cmath>

#include "GameGlobals.hpp"
#include "KavelGraphicsContext.hpp"

namespace {

// A radius of 0 or a duration of 0 or below gives a rate of 0, NaN, infinity or
// below 0, with which the explosion would never pass its maximum or never fall
// below 0: the missile would stay in play for good and its side would never run
// out. Such an explosion takes one step to grow and one to shrink instead.
bool Instant(double growth_rate) { return !(growth_rate > 0.0) || std::isinf(growth_rate); }

}  // namespace

Missile::Missile(double start_x, double start_y, double target_x, double target_y, double speed, double duration,
                 double radius)
    : start_x(start_x),
      start_y(start_y),
      target_x(target_x),
      target_y(target_y),
      x(start_x),
      y(start_y),
      velocity_x(0.0),
      velocity_y(0.0),
      speed(speed),
      distance_left(-1.0),
      radius(0.0),
      growth_rate(0.0),
      duration(duration),
      max_radius(TruncateToInt(radius, 0)),
      state(MISSILE_FLYING) {
  SetTarget(target_x, target_y);
  growth_rate = max_radius / duration;
}

void Missile::SetTarget(double tx, double ty) {
  target_x = tx;
  target_y = ty;
  const double dx = tx - start_x;
  const double dy = ty - start_y;
  distance_left = std::sqrt(dx * dx + dy * dy);
  // A missile aimed at its own start has no direction; it lands in its first step.
  if (distance_left > 0.0) {
    velocity_x = speed * dx / distance_left;
    velocity_y = speed * dy / distance_left;
  } else {
    velocity_x = 0.0;
    velocity_y = 0.0;
  }
}

void Missile::Update(double dt) {
  switch (state) {
    case MISSILE_FLYING:
      x += velocity_x * dt;
      y += velocity_y * dt;
      distance_left -= speed * dt;
      if (distance_left < 0.0) {
        // It lands exactly on its target and first grows in the next step.
        x = target_x;
        y = target_y;
        state = MISSILE_GROWING;
      }
      break;
    case MISSILE_GROWING:
      radius += growth_rate * dt;
      if (Instant(growth_rate) || radius > max_radius) {
        radius = max_radius;
        state = MISSILE_FULL;
      }
      break;
    case MISSILE_FULL: state = MISSILE_SHRINKING; break;
    case MISSILE_SHRINKING: {
      const double smaller = radius - growth_rate * dt;
      if (Instant(growth_rate) || smaller < 0.0) {
        radius = 0.0;
        state = MISSILE_DEAD;
      } else {
        radius = smaller;
      }
      break;
    }
    default: break;
  }
}

void Missile::Draw() {
  const float fx = static_cast<float>(x);
  const float fy = static_cast<float>(y);
  switch (state) {
    case MISSILE_FLYING:
      if (game_window) game_window->DrawFilledCircle(fx, fy, 3.0f, HeadColor());
      break;
    case MISSILE_GROWING:
    case MISSILE_FULL:
    case MISSILE_SHRINKING:
      DrawShadedDisc(fx + 0.5f, fy + 0.5f, static_cast<float>(radius), CenterColor(), RimColor());
      break;
    default: break;
  }
}

KavelColor Missile::HeadColor() { return KavelColor(255, 0, 0, 255); }
KavelColor Missile::CenterColor() { return KavelColor(255, 0, 0, 127); }
KavelColor Missile::RimColor() { return KavelColor(255, 127, 0, 255); }

void Missile::Explode() {
  if (state == MISSILE_FLYING) state = MISSILE_GROWING;
}

void Missile::Kill() { state = MISSILE_DEAD; }

bool Missile::Pixel(int* px, int* py) const {
  if (std::isnan(x) || std::isnan(y)) return false;
  *px = TruncateToInt(x, 0);
  *py = TruncateToInt(y, 0);
  return true;
}

int Missile::PixelRadius() const { return TruncateToInt(radius, 0); }

int TruncateToInt(double value, int if_nan) {
  if (std::isnan(value)) return if_nan;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

Missile* CreateMissile(double start_x, double start_y, double target_x, double target_y, double speed, double duration,
                       double radius) {
  return new Missile(start_x, start_y, target_x, target_y, speed, duration, radius);
}
