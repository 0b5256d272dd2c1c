#include <cstdlib>
#include <iostream>
#include <string>

#include "Allegro5Image.hpp"
#include "Allegro5System.hpp"
#include "DescriptorWrite.hpp"
#include "Game.hpp"
#include "GameGlobals.hpp"
#include "KavelColor.hpp"
#include "KavelException.hpp"
#include "KavelFont.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "KavelTimer.hpp"

int main() {
  // A game whose terminal went away plays on, from its first line: the system
  // makes the same choice when it starts, too late for the lines before it.
  MakeBrokenPipesFailWrites();
  TurnLogOn();
  std::string log_failure;
  if (!SendLogToFile("TorvaneLog.txt", "Torvane log:\n", false, &log_failure)) {
    std::cout << "Failed to open TorvaneLog.txt! (" << log_failure << ")" << std::endl;
  }

  game_system = GetAllegro5System();
  if (!game_system) throw KavelException("main - the \"Allegro5\" driver gave no Allegro 5 system!");
  if (game_system->Initialize(2047) != 2047) {
    KavelInfo() << "Failed to initialize some subsystem. Continuing anyway." << std::endl;
  }

  // The sky takes long to decode: it is read while the window opens.
  PrefetchImageFile(kBackgroundPath);
  game_window = game_system->CreateGraphicsContext("WIN", screen_width, screen_height, 5);
  // Without a window (no display to open it on) every later step would touch a null
  // pointer; the start fails as a failure instead.
  if (!game_window || !game_window->Valid()) throw KavelException("main - Failed to create the game window \"WIN\"!");
  screen_width = game_window->Width();
  screen_height = game_window->Height();
  game_window->Clear(KavelColor(0, 0, 0, 255));
  game_window->FlipDisplay();

  game_timer = game_system->GetSystemTimer();

  game_font = game_window->LoadFont("Verdana.ttf", -36, 0, 2);
  if (!game_font || !game_font->Valid()) {
    KavelWarn() << "Failed to load Verdana.ttf!" << std::endl;
    game_font = game_window->DefaultFont();
  }

  // A refused start (a setting that cannot be used, a missing cities file, an
  // image that does not load) must not look like a normal quit to a launcher.
  int status = 0;
  try {
    Game game("Data/Cities.txt");
    KavelInfo() << "Game successfully created." << std::endl;
    if (game_timer) game_timer->Start();
    game.Run();
  } catch (...) {
    KavelError() << "Game encountered an exception and needs to close." << std::endl;
    status = EXIT_FAILURE;
  }

  KavelInfo() << "Game closed." << std::endl;
  return status;
}
