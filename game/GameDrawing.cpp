/*
 * Draws each frame of the game into the window. Before the menu the screen is black; in the menu
 * it shows four lines; while playing, won or lost it shows the playfield. The playfield is built
 * in layers: the player's lasers are drawn additively into cbuffer, which is copied to the back
 * buffer and multiplied by the stretched background. The city, the missiles sorted by height, the
 * optional figures, the end message and the pointer go over that with alpha blending. Display
 * wraps all of it between DrawToBackBuffer and FlipDisplay, and does nothing when there is no
 * window.
 */
#include <allegro5/allegro.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "City.hpp"
#include "EnemyAI.hpp"
#include "Game.hpp"
#include "GameGlobals.hpp"
#include "InputState.hpp"
#include "KavelColor.hpp"
#include "KavelFont.hpp"
#include "KavelGraphicsContext.hpp"
#include "Missile.hpp"
#include "PlayerAI.hpp"
#include "StringUtils.hpp"

namespace {

struct MenuLine {
  const char* text;
  int r, g, b;
};

const MenuLine kMenu[] = {
    {"ESC : Quit", 255, 0, 0},
    {"1   : Chicago  - Easy", 0, 255, 0},
    {"2   : New York - Medium", 0, 255, 255},
    {"3   : Houston  - Hard", 255, 255, 0},
};

void DrawMenu() {
  // Four is the number of entries in kMenu; the lines sit 20 pixels apart starting 40 above the
  // centre, e.g. at y 344, 364, 384 and 404 for a height of 768.
  for (int i = 0; i < 4; ++i) {
    const MenuLine& line = kMenu[i];
    game_window->DrawTextString(game_window->DefaultFont(), line.text, screen_width * 0.5f,
                                static_cast<float>(screen_height / 2 + 20 * i - 40),
                                KavelColor(line.r, line.g, line.b, 255), 1, 1);
  }
}

}  // namespace

// Any fixed row for a height that is not a number keeps the order a strict weak one.
bool CompareMissilesByY(const Missile* a, const Missile* b) {
  // Heights are compared as truncated whole pixels, so missiles in the same row compare equal, and
  // std::sort keeps no particular order among them.
  return TruncateToInt(a->y, INT_MIN) < TruncateToInt(b->y, INT_MIN);
}

void Game::Display() {
  if (!game_window) return;
  game_window->DrawToBackBuffer();
  // GAME_START only clears; any other state outside this switch leaves the back buffer as it was,
  // yet it is still flipped.
  switch (state) {
    case GAME_START: game_window->Clear(KavelColor(0, 0, 0, 255)); break;
    case GAME_MENU:
      game_window->Clear(KavelColor(0, 0, 0, 255));
      DrawMenu();
      break;
    case GAME_PLAYING:
    case GAME_WON:
    case GAME_LOST: DrawGame(); break;
    default: break;
  }
  game_window->FlipDisplay();
}

void Game::DrawGame() {
  // Cleared to black and drawn with additive blending, so overlapping beams sum their colours in
  // this layer.
  game_window->SetDrawingTarget(&cbuffer);
  game_window->Clear(KavelColor(0, 0, 0, 255));
  SetAdditiveBlending();
  player->DrawLasers();
  game_window->DrawToBackBuffer();

  // ONE, ZERO replaces the back buffer's pixels with cbuffer's outright, so the frame starts from
  // the laser layer alone.
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
  game_window->Draw(&cbuffer, 0.0f, 0.0f, 0);
  // DEST_COLOR, ZERO multiplies the stretched background by the laser layer beneath it: the
  // background shows only where light fell and stays black elsewhere.
  al_set_blender(ALLEGRO_ADD, ALLEGRO_DEST_COLOR, ALLEGRO_ZERO);
  game_window->DrawStretchedRegion(&background, 0.0f, 0.0f, static_cast<float>(background.Width()),
                                   static_cast<float>(background.Height()), 0.0f, 0.0f,
                                   static_cast<float>(screen_width), static_cast<float>(screen_height), 0);
  // Premultiplied-alpha "over" blending for everything drawn from here to the end of the frame.
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);

  if (current_city) current_city->Draw();

  // The enemy's list is copied and the player's appended; sorting by y draws the higher missiles
  // (smaller y) first, so lower ones are drawn over them.
  std::vector<Missile*> missiles = enemy->GetMissiles();
  const std::vector<Missile*> own = player->GetMissiles();
  missiles.insert(missiles.end(), own.begin(), own.end());
  std::sort(missiles.begin(), missiles.end(), CompareMissilesByY);
  for (Missile* missile : missiles) missile->Draw();

  if (show_fps) {
    const KavelColor orange(255, 127, 0, 255);
    // One line of the font below the other, whatever its size.
    const float line_height = static_cast<float>(game_font ? game_font->Height() : 0);
    game_window->DrawTextString(game_font, StringPrintF("FPS : %4.2lf", fps), 10.0f, 10.0f, orange, 0, 0);
    game_window->DrawTextString(game_font, StringPrintF("LPS : %4.2lf", lps), 10.0f, 10.0f + line_height, orange, 0,
                                0);
  }
  const float centre_x = static_cast<float>(screen_width / 2);
  const float centre_y = static_cast<float>(screen_height / 2);
  if (state == GAME_WON) {
    game_window->DrawTextString(game_font, "WIN! WIN! WIN! WIN! WIN!", centre_x, centre_y, KavelColor(0, 255, 0, 255),
                                1, 1);
  } else if (state == GAME_LOST) {
    game_window->DrawTextString(game_font, "YOU LOSE! LOSE! LOSE! LOSE! LOSE!", centre_x, centre_y,
                                KavelColor(255, 0, 0, 255), 1, 1);
  }

  // The pointer image is centred on the mouse: its top-left corner sits half its width left of and
  // half its height above the mouse position.
  game_window->Draw(current_pointer, static_cast<float>(mouse_x - current_pointer->Width() / 2),
                    static_cast<float>(mouse_y - current_pointer->Height() / 2), 0);
}
