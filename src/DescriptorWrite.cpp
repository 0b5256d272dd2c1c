#include "DescriptorWrite.hpp"

#include <unistd.h>

#include <cerrno>

bool WriteAllToDescriptor(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of nothing would be tried again for ever.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}
