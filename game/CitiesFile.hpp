#ifndef KAVEL_CITIES_FILE_HPP
#define KAVEL_CITIES_FILE_HPP

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

// Receives one city of the cities file: its name and its bitmap's path.
typedef std::function<void(const std::string& name, const std::string& path)> CityLineHandler;

// Far beyond any city's name and bitmap path (a path on this system holds at most
// 4096 bytes), and small enough that a line of any length given by mistake is
// never held whole.
const size_t kMaxCityLineBytes = 65536;

// Opens the cities file at path and reads it with ReadCitiesFile. Throws
// KavelException when it cannot be opened ("Could not open game setup file"), and
// when it is no regular file (a folder, a FIFO, a device), which is logged as
// such after "No cities detected!": nothing is read from it, so no read can wait
// for ever or never end.
void LoadCitiesFile(const std::string& path, const CityLineHandler& add);

// Reads the cities file from an open stream to its end (or its first read error),
// one line at a time with any of the three line ends, logging every line read
// with its unprintable bytes escaped. A UTF-8 byte-order mark at the start of the
// file is passed over, in the line's log and its bound too. Empty lines and lines of only
// spaces and tabs are skipped; every other line goes to add, split at its first
// comma, neither part trimmed. Throws KavelException for a line without a comma (after
// the lines before it went to add), for a line longer than kMaxCityLineBytes
// (naming its number, before more of it is read) and for a file without a city
// line, which is then logged as empty, as holding empty lines only, as a folder or
// as unreadable, naming path; an exception from add passes through. A read error
// after a city was found is logged and ends the file.
void ReadCitiesFile(FILE* file, const std::string& path, const CityLineHandler& add);

#endif
