#include "CitiesFile.hpp"

#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "LineReading.hpp"
#include "StringUtils.hpp"

void ReadCitiesFile(FILE* file, const CityLineHandler& add) {
  int count = 0;
  std::string line;
  // A read error ends the file as its end does (a directory opens but never reads).
  while (!std::feof(file) && !std::ferror(file)) {
    GetLinePlatformIndependent(file, line);
    KavelInfo() << StringPrintF("line read for city = '%s'", line.c_str()) << std::endl;
    if (line.empty()) continue;
    ++count;
    const std::string::size_type comma = line.find(',');
    if (comma == std::string::npos) {
      throw KavelException("No comma detected. Bad city file format.\nShould be 'cityname,path/to/city.bmp'\n");
    }
    add(line.substr(0, comma), line.substr(comma + 1));
  }
  if (count == 0) throw KavelException("No cities detected!\n");
}
