#ifndef KAVEL_CITIES_FILE_HPP
#define KAVEL_CITIES_FILE_HPP

#include <cstdio>
#include <functional>
#include <string>

// Receives one city of the cities file: its name and its bitmap's path.
typedef std::function<void(const std::string& name, const std::string& path)> CityLineHandler;

// Reads the cities file from an open stream to its end (or its first read error),
// one line at a time with any of the three line ends, logging every line read.
// Empty lines are skipped; every other line goes to add, split at its first comma,
// neither part trimmed. Throws KavelException for a line without a comma (after
// the lines before it went to add) and for a file without a non-empty line; an
// exception from add passes through.
void ReadCitiesFile(FILE* file, const CityLineHandler& add);

#endif
