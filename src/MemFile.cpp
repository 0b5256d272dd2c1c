#include "MemFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "DescriptorWrite.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "RegularFile.hpp"
#include "StringUtils.hpp"

namespace {

// Reads until size bytes are in or the file ends first; the count read. *error
// receives the errno of a read that failed, 0 when none did.
size_t ReadUpTo(int fd, char* data, size_t size, int* error) {
  *error = 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, data + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) *error = errno;
    if (got <= 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace

MemFile::MemFile(const FSInfo& i) : File(i) {}

bool MemFile::ReadFileIntoMemory() { return ReadFileIntoMemory(-1, nullptr); }

bool MemFile::ReadFileIntoMemory(long long max_bytes, bool* too_large) {
  if (too_large) *too_large = false;
  const std::string path = info.path.Path();
  std::string refusal;
  const int fd = OpenRegularFile(path, &refusal);
  if (fd < 0) {
    const int error = errno;
    KavelError() << StringPrintF("MemFile::ReadFileIntoMemory - failed to open file '%s' for reading", path.c_str())
                 << ": " << OpenRefusalText(path, error, refusal) << std::endl;
    return false;
  }
  // The size of what was opened: the file named by the path when the information
  // was taken may have been replaced since (a save renames a new file over the
  // old), and its size would cut the new one short without a word.
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    KavelError() << StringPrintF("MemFile::ReadFileIntoMemory - failed to open file '%s' for reading: %s", path.c_str(),
                                 SystemErrorText(error).c_str())
                 << std::endl;
    return false;
  }
  info.size = static_cast<int64_t>(status.st_size);
  if (max_bytes >= 0 && info.size > max_bytes) {
    ::close(fd);
    if (too_large) *too_large = true;
    return false;
  }
  const size_t size = info.size > 0 ? static_cast<size_t>(info.size) : 0u;
  int error = 0;
  if (size == 0) {
    // A file that says it is empty may be one that cannot be read at all
    // (/proc/self/mem): read as empty, it would be taken without a word.
    char probe = 0;
    ReadUpTo(fd, &probe, 1, &error);
    if (error != 0) {
      ::close(fd);
      KavelError() << StringPrintF("MemFile::ReadFileIntoMemory - failed to read file '%s': %s", path.c_str(),
                                   SystemErrorText(error).c_str())
                   << std::endl;
      return false;
    }
  }
  std::vector<char>(size, '0').swap(bytes);
  const size_t read = size > 0 ? ReadUpTo(fd, bytes.data(), size, &error) : 0u;
  ::close(fd);
  // The file shrank while it was read.
  if (read != size) {
    const KavelException failure("File::ReadFileIntoMemory - failed to read full file size!\n");
    if (error != 0) {
      KavelError() << StringPrintF("MemFile::ReadFileIntoMemory - failed to read file '%s': %s", path.c_str(),
                                   SystemErrorText(error).c_str())
                   << std::endl;
    } else {
      KavelError() << StringPrintF(
                          "MemFile::ReadFileIntoMemory - the file '%s' ended after %zu of the %zu bytes it held when "
                          "it was opened",
                          path.c_str(), read, size)
                   << std::endl;
    }
    throw failure;
  }
  return true;
}

bool MemFile::WriteFileToDisk() {
  const std::string path = info.path.Path();
  // Not on a closed standard descriptor's number: the terminal's lines would go
  // into the file.
  const int fd = AboveStandardDescriptors(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666));
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (!file && fd >= 0) ::close(fd);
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
