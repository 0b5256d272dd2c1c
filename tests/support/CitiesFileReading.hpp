#ifndef KAVEL_TEST_CITIES_FILE_READING_HPP
#define KAVEL_TEST_CITIES_FILE_READING_HPP

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "CitiesFile.hpp"
#include "KavelException.hpp"
#include "TemporaryFile.hpp"

typedef std::vector<std::pair<std::string, std::string>> CityLines;

// Reads the bytes as the cities file, through the reader the game uses, into the
// (name, path) pairs it hands on. Returns the text it throws, "" when it throws
// nothing; false in *made when no temporary file could be made.
inline std::string ReadCitiesBytes(const std::string& bytes, CityLines& got, bool* made = nullptr) {
  FILE* file = TemporaryFileWith(bytes);
  if (made) *made = file != nullptr;
  if (!file) return "";
  std::string failure;
  try {
    ReadCitiesFile(file, "cities.txt",
                   [&](const std::string& name, const std::string& path) { got.emplace_back(name, path); });
  } catch (const KavelException& e) {
    failure = e.what();
  }
  std::fclose(file);
  return failure;
}

#endif
