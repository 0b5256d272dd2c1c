#include "SetupStrings.hpp"

#include <cctype>
#include <cstdio>

LauncherString ReadLauncherString(const std::string& text) {
  LauncherString read;
  int used = 0;
  if (std::sscanf(text.c_str(), "%d%n", &read.count, &used) != 1) {
    read.count = 0;
    return read;
  }
  read.has_count = true;
  const char* rest = text.c_str() + used;
  std::string number;
  for (int i = 0; i < read.count; ++i) {
    // sscanf measures all of the text it is given at every call, so that a text
    // of a million positions took minutes. A number ends at white space at the
    // latest: given the text up to there, sscanf reads what it reads from the
    // whole rest.
    const char* start = rest;
    while (*start && std::isspace(static_cast<unsigned char>(*start))) ++start;
    const char* end = start;
    while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
    number.assign(start, end);
    float fraction = 0.0f;
    if (std::sscanf(number.c_str(), "%f%n", &fraction, &used) != 1) {
      read.rest = rest;
      break;
    }
    read.fractions.push_back(fraction);
    rest = start + used;
  }
  if (read.Complete()) read.after = text.substr(static_cast<size_t>(rest - text.c_str()));
  return read;
}

bool ReadSpread(const std::string& text, unsigned int& spread) {
  int used = 0;
  return std::sscanf(text.c_str(), "%u%n", &spread, &used) == 1;
}

bool IsSupportedSpread(unsigned int spread) { return spread == 1 || spread == 3 || spread == 5 || spread == 7; }

bool ReadLaserBlendMode(const std::string& text, LaserBlendMode& mode) {
  if (text == "SOLID") {
    mode = LASER_SOLID;
  } else if (text == "BLEND") {
    mode = LASER_BLEND;
  } else {
    return false;
  }
  return true;
}

bool ReadLaserColorSet(const std::string& text, LaserColorSet& set) {
  if (text == "RGB") {
    set = LASER_RGB;
  } else if (text == "CMY") {
    set = LASER_CMY;
  } else if (text == "WWW") {
    set = LASER_WWW;
  } else {
    return false;
  }
  return true;
}
