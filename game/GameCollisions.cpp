#include <allegro5/allegro.h>

#include <vector>

#include "City.hpp"
#include "EnemyAI.hpp"
#include "Game.hpp"
#include "GameGlobals.hpp"
#include "KavelGraphicsContext.hpp"
#include "Missile.hpp"
#include "PlayerAI.hpp"

namespace {

const double kPi = 3.14159265358979323846;

// Explosions erase the city's working copy and set off the flying missiles whose
// truncated centre they cover. A missile set off in its own turn still counts as
// flying for the rest of that turn.
void ExplodeAndErase(const std::vector<Missile*>& missiles, City* city) {
  game_window->PushDrawingTarget(&city->workingcopy);
  game_window->SetCopyBlender();
  for (std::size_t a = 0; a < missiles.size(); ++a) {
    Missile* first = missiles[a];
    const int xa = static_cast<int>(first->x);
    const int ya = static_cast<int>(first->y);
    const int ra = static_cast<int>(first->radius);
    const bool a_exploding = first->Exploding();
    if (a_exploding) city->EraseCircle(game_window, xa, ya, ra);
    for (std::size_t b = a + 1; b < missiles.size(); ++b) {
      Missile* second = missiles[b];
      const int dx = static_cast<int>(second->x) - xa;
      const int dy = static_cast<int>(second->y) - ya;
      const int reach = ra + static_cast<int>(second->radius);
      const bool b_exploding = second->Exploding();
      if (dx * dx + dy * dy > reach * reach || (!a_exploding && !b_exploding)) continue;
      if (!a_exploding) {
        first->Explode();
      } else if (!b_exploding) {
        second->Explode();
      }
    }
  }
  game_window->RestoreLastBlendingState();
  game_window->PopDrawingTarget();
}

void StrikeCity(const std::vector<Missile*>& enemy_missiles, City* city) {
  for (Missile* missile : enemy_missiles) {
    const int x = static_cast<int>(missile->x);
    const int y = static_cast<int>(missile->y);
    if (city->HitTest(x, y)) missile->Explode();
    if (city->ShieldHitTest(x, y)) {
      const double m = missile->max_radius;
      city->DamageShield(kPi * m * m);
    }
  }
}

// Pure white in the light of the last drawn frame sets a missile off. Only the pixels
// under flying missiles are read back (no other missile can be set off), each through
// a lock of its own: after the first lock has waited for the frame, one costs about as
// much as reading a thousand pixels, far less than the whole buffer for any number of
// missiles a game has in the air. A point outside the buffer is transparent black,
// never white.
void BurnInLight(const std::vector<Missile*>& missiles, ALLEGRO_BITMAP* light) {
  if (!light) return;
  const int w = al_get_bitmap_width(light);
  const int h = al_get_bitmap_height(light);
  for (Missile* missile : missiles) {
    if (missile->state != MISSILE_FLYING) continue;
    const int x = static_cast<int>(missile->x);
    const int y = static_cast<int>(missile->y);
    if (x < 0 || y < 0 || x >= w || y >= h) continue;
    if (!al_lock_bitmap_region(light, x, y, 1, 1, ALLEGRO_PIXEL_FORMAT_ANY_32_WITH_ALPHA, ALLEGRO_LOCK_READONLY)) {
      continue;
    }
    unsigned char r = 0, g = 0, b = 0;
    al_unmap_rgb(al_get_pixel(light, x, y), &r, &g, &b);
    al_unlock_bitmap(light);
    if (r == 255 && g == 255 && b == 255) missile->Explode();
  }
}

}  // namespace

void Game::CheckCollisions() {
  if (!current_city || !game_window) return;
  std::vector<Missile*> missiles = player->GetMissiles();
  const std::vector<Missile*> enemy_missiles = enemy->GetMissiles();
  missiles.insert(missiles.end(), enemy_missiles.begin(), enemy_missiles.end());
  ExplodeAndErase(missiles, current_city);
  StrikeCity(enemy_missiles, current_city);
  BurnInLight(missiles, cbuffer.bitmap);
}

int Game::CheckWinLose() {
  if (!current_city) return state;
  current_city->RecountPixels();
  const double f = current_city->FractionLeft();
  const double t = settings.player_percent_city_left;
  if ((f - t) / (1.0 - t) <= 0.0) return GAME_LOST;
  if (enemy->MissilesRemaining() == 0) return GAME_WON;
  return state;
}
