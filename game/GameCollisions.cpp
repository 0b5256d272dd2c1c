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

// Whether two discs touch: their centres at most the sum of their radii apart. In 128
// bits, since coordinates held at int's ends lie up to 2^32 apart and their squares
// overflow even 64 bits.
bool Touch(int xa, int ya, int ra, int xb, int yb, int rb) {
  const __int128 dx = static_cast<__int128>(xb) - xa;
  const __int128 dy = static_cast<__int128>(yb) - ya;
  const __int128 reach = static_cast<__int128>(ra) + rb;
  return dx * dx + dy * dy <= reach * reach;
}

// Explosions erase the city's working copy and set off the flying missiles whose
// truncated centre they cover. A missile set off in its own turn still counts as
// flying for the rest of that turn. A missile that lies on no pixel touches nothing.
void ExplodeAndErase(const std::vector<Missile*>& missiles, City* city) {
  game_window->PushDrawingTarget(&city->workingcopy);
  game_window->SetCopyBlender();
  for (std::size_t a = 0; a < missiles.size(); ++a) {
    Missile* first = missiles[a];
    int xa = 0;
    int ya = 0;
    if (!first->Pixel(&xa, &ya)) continue;
    const int ra = first->PixelRadius();
    const bool a_exploding = first->Exploding();
    if (a_exploding) city->EraseCircle(game_window, xa, ya, ra);
    for (std::size_t b = a + 1; b < missiles.size(); ++b) {
      Missile* second = missiles[b];
      int xb = 0;
      int yb = 0;
      if (!second->Pixel(&xb, &yb)) continue;
      const bool b_exploding = second->Exploding();
      if ((!a_exploding && !b_exploding) || !Touch(xa, ya, ra, xb, yb, second->PixelRadius())) continue;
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
    int x = 0;
    int y = 0;
    if (!missile->Pixel(&x, &y)) continue;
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
    int x = 0;
    int y = 0;
    if (!missile->Pixel(&x, &y)) continue;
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
