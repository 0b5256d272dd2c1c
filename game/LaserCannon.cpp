/*
 * Keeps one cannon's aim line and its live shots: Aim fixes an end point a fixed length from the
 * origin, Fire copies that line into a new owned shot, Update ages and prunes the shots in order,
 * and Draw paints the shots before the aim line.
 */
#include "LaserCannon.hpp"

#include <GL/gl.h>

#include <cmath>

#include "GameGlobals.hpp"
#include "LaserShot.hpp"

LaserCannon::LaserCannon(float origin_x, float origin_y, double length)
    : origin_x(origin_x), origin_y(origin_y), end_x(origin_x), end_y(origin_y), angle(0.0), length(length) {}

LaserCannon::~LaserCannon() { ClearShots(); }

void LaserCannon::SetColors(KavelColor c, KavelColor e) {
  core = c;
  edge = e;
}

void LaserCannon::Aim(double x, double y) {
  // The end lies length pixels toward (x, y), not at (x, y); aiming at the origin itself gives
  // atan2(0, 0) = 0, along +x.
  angle = std::atan2(y - origin_y, x - origin_x);
  end_x = static_cast<float>(origin_x + length * std::cos(angle));
  end_y = static_cast<float>(origin_y + length * std::sin(angle));
}

void LaserCannon::Fire() {
  // The shot takes the end point as it is now, so a later Aim leaves existing shots in place.
  shots.push_back(new LaserShot(origin_x, origin_y, end_x, end_y, static_cast<float>(laser_width),
                                static_cast<float>(laser_duration)));
}

void LaserCannon::Update(double dt) {
  std::vector<LaserShot*> kept;
  kept.reserve(shots.size());
  for (LaserShot* shot : shots) {
    if (shot->Update(dt)) {
      delete shot;
    } else {
      kept.push_back(shot);
    }
  }
  shots.swap(kept);
}

void LaserCannon::DrawShots() const {
  for (const LaserShot* shot : shots) shot->Draw(core, edge);
}

void LaserCannon::DrawAimLine() const {
  glBegin(GL_LINES);
  glColor4f(core.fr, core.fg, core.fb, 0.5f);
  glVertex2f(origin_x, origin_y);
  glVertex2f(end_x, end_y);
  glEnd();
}

void LaserCannon::Draw() const {
  DrawShots();
  DrawAimLine();
}

void LaserCannon::ClearShots() {
  for (LaserShot* shot : shots) delete shot;
  shots.clear();
}
