#include "MemFile.hpp"

#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

// fopen opens a directory for reading here; reading it then fails, so it is
// turned away as a file that cannot be opened.
bool IsDirectory(FILE* file) {
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

MemFile::MemFile(const FSInfo& i) : File(i) {}

bool MemFile::ReadFileIntoMemory() {
  const std::string path = info.path.Path();
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file && IsDirectory(file)) {
    std::fclose(file);
    file = nullptr;
  }
  if (!file) {
    KavelError() << StringPrintF("MemFile::ReadFileIntoMemory - failed to open file '%s' for reading", path.c_str())
                 << std::endl;
    return false;
  }
  const size_t size = info.size > 0 ? static_cast<size_t>(info.size) : 0u;
  std::vector<char>(size, '0').swap(bytes);
  const size_t read = size > 0 ? std::fread(bytes.data(), 1, size, file) : 0u;
  std::fclose(file);
  if (read != size) throw KavelException("File::ReadFileIntoMemory - failed to read full file size!\n");
  return true;
}

bool MemFile::WriteFileToDisk() {
  const std::string path = info.path.Path();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    throw KavelException(StringPrintF("File::WriteFileToDisk - failed to open file '%s' for writing!\n", path.c_str()));
  }
  const size_t written = bytes.empty() ? 0u : std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Buffered bytes may only fail to reach the disk at the flush or the close.
  const bool flushed = std::fflush(file) == 0;
  const bool closed = std::fclose(file) == 0;
  if (written != bytes.size() || !flushed || !closed) {
    throw KavelException("File::WriteFileToDisk - failed to write entire buffer to file.\n");
  }
  return true;
}

char* MemFile::Begin() { return bytes.empty() ? nullptr : bytes.data(); }

char* MemFile::End() { return bytes.empty() ? nullptr : bytes.data() + bytes.size(); }
