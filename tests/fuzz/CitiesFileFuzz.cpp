// Reads arbitrary bytes as the cities file, through the reader LoadCities uses,
// and compares what it hands on with a plain split of the bytes: every line that
// is not blank (empty, or spaces and tabs only) up to the first without a comma, cut at its first comma, and the failure
// that the format gives.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "CitiesFileReading.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

const std::string kNoComma = "No comma detected. Bad city file format.\nShould be 'cityname,path/to/city.bmp'\n";
const std::string kNoCities = "No cities detected!\n";

// LF, CR and CR LF each end a line.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  return lines;
}

std::string Expected(const std::string& bytes, CityLines& cities) {
  bool any = false;
  // A UTF-8 byte-order mark that the file begins with is no part of its first line.
  const std::string text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
  for (const std::string& line : Lines(text)) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    any = true;
    const size_t comma = line.find(',');
    if (comma == std::string::npos) return kNoComma;
    cities.emplace_back(line.substr(0, comma), line.substr(comma + 1));
  }
  return any ? "" : kNoCities;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CityLines got;
  bool made = false;
  const std::string failure = ReadCitiesBytes(bytes, got, &made);
  Require(made);

  CityLines expected;
  Require(failure == Expected(bytes, expected));
  Require(got == expected);
  return 0;
}
