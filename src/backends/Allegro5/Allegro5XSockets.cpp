#include "Allegro5XSockets.hpp"

#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "DescriptorWrite.hpp"

namespace {

// Each stored as its descriptor plus one, so that 0 is an empty slot. Read by the
// signal handlers.
const int kMaxWatched = 8;
std::atomic<int> watched_plus_one[kMaxWatched];
std::vector<int> sockets_before;

// Where the X display of a name listens. X's own numbering: display n is the
// local socket /tmp/.X11-unix/Xn, or TCP port 6000 + n on its host.
struct XDisplayAddress {
  bool known = false;
  bool local = false;
  std::string path;
  int port = 0;
};

XDisplayAddress AddressOf(const std::string& name) {
  XDisplayAddress address;
  std::string rest = name;
  std::string protocol;
  // "protocol/host:n"; a name that begins with "/" is a socket's path instead.
  if (!rest.empty() && rest[0] != '/') {
    const size_t slash = rest.find('/');
    const size_t colon = rest.find(':');
    if (slash != std::string::npos && (colon == std::string::npos || slash < colon)) {
      protocol = rest.substr(0, slash);
      rest = rest.substr(slash + 1);
    }
  }
  const size_t colon = rest.rfind(':');
  if (colon == std::string::npos) return address;
  const std::string host = rest.substr(0, colon);
  // "host::n" is DECnet, which nothing here speaks.
  if (!host.empty() && host.back() == ':') return address;
  size_t at = colon + 1;
  int number = 0;
  const size_t digits_start = at;
  while (at < rest.size() && rest[at] >= '0' && rest[at] <= '9' && number < 100000) {
    number = number * 10 + (rest[at] - '0');
    ++at;
  }
  if (at == digits_start || (at < rest.size() && rest[at] != '.')) return address;
  address.known = true;
  if (protocol == "unix" || protocol == "local" || (protocol.empty() && (host.empty() || host == "unix"))) {
    address.local = true;
    address.path = "/tmp/.X11-unix/X" + std::to_string(number);
  } else if (host[0] == '/') {
    address.local = true;
    address.path = host;
  } else {
    address.port = 6000 + number;
  }
  return address;
}

bool PeerIs(int fd, const XDisplayAddress& address) {
  if (!address.known) return false;
  sockaddr_storage peer = {};
  socklen_t length = sizeof(peer);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
  if (address.local) {
    if (peer.ss_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path)) return false;
    const sockaddr_un* local = reinterpret_cast<const sockaddr_un*>(&peer);
    const char* path = local->sun_path;
    size_t size = length - offsetof(sockaddr_un, sun_path);
    // Xlib tries the abstract namespace first, whose names begin with a zero byte.
    if (path[0] == '\0') {
      ++path;
      --size;
    } else {
      size = strnlen(path, size);
    }
    return address.path.size() == size && address.path.compare(0, size, path, size) == 0;
  }
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&peer)->sin_port) == address.port;
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&peer)->sin6_port) == address.port;
  return false;
}

bool IsStreamSocket(int fd) {
  int type = 0;
  socklen_t length = sizeof(type);
  return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

bool ReadDescriptorFolder(std::vector<int>* sockets) {
  DIR* directory = opendir("/proc/self/fd");
  if (!directory) return false;
  while (dirent* entry = readdir(directory)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == dirfd(directory)) continue;
    if (IsStreamSocket(static_cast<int>(fd))) sockets->push_back(static_cast<int>(fd));
  }
  closedir(directory);
  return true;
}

// Without /proc (a container, a chroot): every descriptor below the limit, asked a
// batch at a time with poll, which marks the ones not open.
void ScanDescriptors(std::vector<int>* sockets) {
  rlimit limit = {};
  const rlim_t kCeiling = 1 << 20;
  const int top = static_cast<int>(getrlimit(RLIMIT_NOFILE, &limit) == 0 ? std::min(limit.rlim_cur, kCeiling) : 1024);
  std::vector<pollfd> batch(static_cast<size_t>(std::min(top, 1024)));
  for (int first = 0; first < top; first += static_cast<int>(batch.size())) {
    const int count = std::min(static_cast<int>(batch.size()), top - first);
    for (int i = 0; i < count; ++i) batch[i] = {first + i, 0, 0};
    int ready;
    do {
      ready = poll(batch.data(), static_cast<nfds_t>(count), 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return;
    for (int i = 0; i < count; ++i) {
      if (!(batch[i].revents & POLLNVAL) && IsStreamSocket(batch[i].fd)) sockets->push_back(batch[i].fd);
    }
  }
}

std::vector<int> OpenStreamSockets() {
  std::vector<int> sockets;
  if (!ReadDescriptorFolder(&sockets)) ScanDescriptors(&sockets);
  std::sort(sockets.begin(), sockets.end());
  return sockets;
}

// A poll sees the closing even behind data that nobody has read yet, and reads
// nothing away from Xlib.
bool ClosedByPeer(int fd) {
  short seen = 0;
  return PollNow(fd, POLLRDHUP, &seen) > 0 && !(seen & POLLNVAL) && (seen & (POLLRDHUP | POLLHUP | POLLERR));
}

}  // namespace

void NoteSocketsBeforeAllegro() { sockets_before = OpenStreamSockets(); }

void WatchAllegroXConnections() {
  // What Xlib reads when Allegro opens its connections, moments ago.
  const char* name = std::getenv("DISPLAY");
  const XDisplayAddress address = AddressOf(name ? name : "");
  const std::vector<int> now = OpenStreamSockets();
  std::vector<int> opened;
  std::set_difference(now.begin(), now.end(), sockets_before.begin(), sockets_before.end(), std::back_inserter(opened));
  opened.erase(std::remove_if(opened.begin(), opened.end(), [&](int fd) { return !PeerIs(fd, address); }),
               opened.end());
  for (int i = 0; i < kMaxWatched; ++i) {
    watched_plus_one[i].store(i < static_cast<int>(opened.size()) ? opened[i] + 1 : 0);
  }
}

void ForgetAllegroXConnections() {
  for (std::atomic<int>& slot : watched_plus_one) slot.store(0);
}

bool AllegroHasXConnection() { return watched_plus_one[0].load() != 0; }

bool AllegroXSocketClosed() {
  for (std::atomic<int>& slot : watched_plus_one) {
    const int fd = slot.load() - 1;
    if (fd >= 0 && ClosedByPeer(fd)) return true;
  }
  return false;
}

bool IsConnectionToXDisplay(int fd, const std::string& display_name) { return PeerIs(fd, AddressOf(display_name)); }
