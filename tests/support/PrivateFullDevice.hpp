#ifndef KAVEL_TEST_PRIVATE_FULL_DEVICE_HPP
#define KAVEL_TEST_PRIVATE_FULL_DEVICE_HPP

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

// A device that takes no byte (the kind of /dev/full, whose every write fails with
// ENOSPC), as a node of the test's own in the given folder: a test writes to it in
// place of the machine's /dev/full, so that no regression of the code under test
// (renaming over a device, say) can replace or remove a system device when the
// suite runs as root. Only root can make a device node; "" when none can be made
// or opened there (a folder on a file system mounted nodev), and the case that
// needs it is then skipped.
inline std::string MakePrivateFullDevice(const std::string& folder) {
  if (geteuid() != 0) return "";
  const std::string path = folder + "/full";
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) return "";
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  bool full = false;
  if (fd >= 0) {
    full = write(fd, "x", 1) < 0 && errno == ENOSPC;
    close(fd);
  }
  if (!full) {
    unlink(path.c_str());
    return "";
  }
  return path;
}

#endif
