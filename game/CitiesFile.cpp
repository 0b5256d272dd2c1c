#include "CitiesFile.hpp"

#include <cerrno>

#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "LineReading.hpp"
#include "StringUtils.hpp"

namespace {

std::string ReadFailure(const std::string& path, int error) {
  // A folder opens for reading here and fails at the first read.
  if (error == EISDIR) return StringPrintF("the cities file '%s' is a folder, not a file.", path.c_str());
  return StringPrintF("the cities file '%s' cannot be read (%s).", path.c_str(), SystemErrorText(error).c_str());
}

}  // namespace

void ReadCitiesFile(FILE* file, const std::string& path, const CityLineHandler& add) {
  int count = 0;
  int lines = 0;
  int read_error = 0;
  std::string line;
  // A read error ends the file as its end does.
  while (!std::feof(file) && !std::ferror(file)) {
    errno = 0;
    GetLinePlatformIndependent(file, line);
    if (std::ferror(file)) read_error = errno > 0 ? errno : -1;
    ++lines;
    // A binary file given as the cities file must not write raw bytes to the
    // terminal and the log. A city line is a name and a path: the bound is wide
    // enough for any such, and keeps a line of escapes whole within what a log
    // line holds.
    KavelInfo() << StringPrintF("line read for city = '%s'", QuoteFileText(line, 200).c_str()) << std::endl;
    if (line.empty()) continue;
    ++count;
    const std::string::size_type comma = line.find(',');
    if (comma == std::string::npos) {
      throw KavelException("No comma detected. Bad city file format.\nShould be 'cityname,path/to/city.bmp'\n");
    }
    add(line.substr(0, comma), line.substr(comma + 1));
  }
  if (count == 0) {
    const KavelException refusal("No cities detected!\n");
    std::string why;
    if (read_error) {
      why = ReadFailure(path, read_error);
    } else if (lines == 1) {
      why = StringPrintF("the cities file '%s' is empty.", path.c_str());
    } else {
      why = StringPrintF("the cities file '%s' holds no city line, only empty lines.", path.c_str());
    }
    KavelError() << "Game::LoadCities - " << why << std::endl;
    throw refusal;
  }
  if (read_error) {
    KavelError() << "Game::LoadCities - " << ReadFailure(path, read_error)
                 << " The cities read before the failure are kept." << std::endl;
  }
}
