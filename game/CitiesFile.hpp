#ifndef KAVEL_CITIES_FILE_HPP
#define KAVEL_CITIES_FILE_HPP

#include <cstdio>
#include <functional>
#include <string>

// Receives one city of the cities file: its name and its bitmap's path.
typedef std::function<void(const std::string& name, const std::string& path)> CityLineHandler;

// Reads the cities file from an open stream to its end (or its first read error),
// one line at a time with any of the three line ends, logging every line read
// with its unprintable bytes escaped. Empty lines are skipped; every other line
// goes to add, split at its first comma, neither part trimmed. Throws
// KavelException for a line without a comma (after the lines before it went to
// add) and for a file without a non-empty line, which is then logged as empty, as
// holding empty lines only, as a folder or as unreadable, naming path; an
// exception from add passes through. A read error after a city was found is
// logged and ends the file.
void ReadCitiesFile(FILE* file, const std::string& path, const CityLineHandler& add);

#endif
