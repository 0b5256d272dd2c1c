#include "CitiesFile.hpp"

#include <unistd.h>

#include <cerrno>

#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "LineReading.hpp"
#include "RegularFile.hpp"
#include "StringUtils.hpp"

namespace {

// A city line is a name and a path: the bound is wide enough for any such, and
// keeps a line of escapes whole within what a log line holds.
const size_t kShownLineBytes = 200;

const char kByteOrderMark[] = "\xEF\xBB\xBF";

std::string ReadFailure(const std::string& path, int error) {
  // A folder opens for reading here and fails at the first read.
  if (error == EISDIR) return StringPrintF("the cities file '%s' is a folder, not a file.", path.c_str());
  return StringPrintF("the cities file '%s' cannot be read (%s).", path.c_str(), SystemErrorText(error).c_str());
}

// Closes the cities file however its reading ends.
class FileCloser {
 public:
  explicit FileCloser(FILE* file) : file(file) {}
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;
  ~FileCloser() {
    if (file) std::fclose(file);
  }

 private:
  FILE* file;
};

// The line that says why follows the one of the exception.
[[noreturn]] void CannotOpen(const std::string& path, int error) {
  const KavelException failure(StringPrintF("Could not open game setup file (%s)!\n", path.c_str()));
  KavelError() << StringPrintF("Game::LoadCities - the cities file '%s' cannot be opened: %s.", path.c_str(),
                               OpenFailureText(path, error).c_str())
               << std::endl;
  throw failure;
}

// Spaces and tabs alone look like an empty line to whoever edits the file.
bool IsBlank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

void LoadCitiesFile(const std::string& path, const CityLineHandler& add) {
  std::string refusal;
  const int fd = OpenRegularFile(path, &refusal);
  if (fd < 0 && refusal.empty()) CannotOpen(path, errno);
  if (fd < 0) {
    // Nothing is read from what is no regular file, so it holds no city.
    const KavelException refused("No cities detected!\n");
    KavelError() << StringPrintF("Game::LoadCities - the cities file '%s' is %s.", path.c_str(), refusal.c_str())
                 << std::endl;
    throw refused;
  }
  FILE* file = ::fdopen(fd, "rb");
  if (!file) {
    const int error = errno;
    ::close(fd);
    CannotOpen(path, error);
  }
  FileCloser closer(file);
  ReadCitiesFile(file, path, add);
}

void ReadCitiesFile(FILE* file, const std::string& path, const CityLineHandler& add) {
  int count = 0;
  int lines = 0;
  bool any_byte = false;
  int read_error = 0;
  std::string line;
  // A read error ends the file as its end does.
  while (!std::feof(file) && !std::ferror(file)) {
    errno = 0;
    // The first line may hold the mark besides the bytes any line may hold.
    const size_t mark = lines == 0 ? sizeof(kByteOrderMark) - 1 : 0;
    bool within = GetLineWithin(file, line, kMaxCityLineBytes + mark);
    if (std::ferror(file)) read_error = errno > 0 ? errno : -1;
    ++lines;
    if (!line.empty() || lines > 1) any_byte = true;
    // Some editors begin a UTF-8 file with its byte-order mark: it is no part of
    // the first city's name.
    if (lines == 1 && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
    within = within && line.size() <= kMaxCityLineBytes;
    if (!within) {
      throw KavelException(
          StringPrintF("Game::LoadCities - line %d of the cities file '%s' holds more than %d bytes.\n", lines,
                       path.c_str(), static_cast<int>(kMaxCityLineBytes)));
    }
    // A binary file given as the cities file must not write raw bytes to the
    // terminal and the log.
    KavelInfo() << StringPrintF("line read for city = '%s'", QuoteFileText(line, kShownLineBytes).c_str())
                << std::endl;
    if (IsBlank(line)) continue;
    ++count;
    const std::string::size_type comma = line.find(',');
    if (comma == std::string::npos) {
      const KavelException failure(
          "No comma detected. Bad city file format.\nShould be 'cityname,path/to/city.bmp'\n");
      KavelError() << StringPrintF("Game::LoadCities - line %d of the cities file '%s' holds no comma: '%s'", lines,
                                   path.c_str(), QuoteFileText(line, kShownLineBytes).c_str())
                   << std::endl;
      throw failure;
    }
    add(line.substr(0, comma), line.substr(comma + 1));
  }
  if (count == 0) {
    const KavelException refusal("No cities detected!\n");
    std::string why;
    if (read_error) {
      why = ReadFailure(path, read_error);
    } else if (!any_byte) {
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
