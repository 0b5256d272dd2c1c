#ifndef KAVEL_SETUP_STRINGS_HPP
#define KAVEL_SETUP_STRINGS_HPP

#include <string>
#include <vector>

// The texts of the configuration that a game's setup reads: the enemy's launcher
// string, the player's spread and the laser's blend mode and colour set. The setups
// act on what these readers found and throw their own texts; the configuration
// reads every one of them the same way when it is loaded, so that a text a setup
// would refuse stops the program at its start and not at a game's.

// "#launchers" then that many x positions, as fractions of the window's width.
struct LauncherString {
  // False when the text does not start with a number; nothing else is read then.
  bool has_count = false;
  int count = 0;
  // In order. Fewer than count when a position is missing: reading stops there.
  std::vector<float> fractions;
  // The text from where the missing position was looked for; empty otherwise.
  std::string rest;
  // When every position was read, what the text holds after the last of them (after
  // the count, for a count of 0 or below), NUL bytes and what follows them
  // included; empty otherwise. The setup ignores it; the configuration wants
  // nothing there but white space.
  std::string after;

  // Every position the count asks for was read (none for a count of 0 or below).
  bool Complete() const { return has_count && (count <= 0 || static_cast<int>(fractions.size()) == count); }
};

// The count with "%d", each position with "%f" where the last read stopped, as
// sscanf reads them: white space first, the longest number, the rest left over.
LauncherString ReadLauncherString(const std::string& text);

// The number of missiles per spread, an unsigned number at the start ("%u": a
// leading minus wraps it). False when there is none.
bool ReadSpread(const std::string& text, unsigned int& spread);
// The spreads the player's launchers come in: 1, 3, 5 and 7.
bool IsSupportedSpread(unsigned int spread);

enum LaserBlendMode { LASER_SOLID, LASER_BLEND };
// "SOLID" or "BLEND", exactly.
bool ReadLaserBlendMode(const std::string& text, LaserBlendMode& mode);

enum LaserColorSet { LASER_RGB, LASER_CMY, LASER_WWW };
// "RGB", "CMY" or "WWW", exactly.
bool ReadLaserColorSet(const std::string& text, LaserColorSet& set);

#endif
