#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "Allegro5XSockets.hpp"

namespace {

// A listening socket where an X display of that number would listen, and a
// client connected to it.
class FakeDisplay {
 public:
  ~FakeDisplay() {
    if (client >= 0) close(client);
    if (listener >= 0) close(listener);
    if (!path.empty()) unlink(path.c_str());
  }
  // The abstract form when abstract, else a file under /tmp/.X11-unix.
  bool Local(int number, bool abstract) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + (abstract ? 1 : 0), name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    if (!abstract) path = name;
    return Listen(AF_UNIX, reinterpret_cast<sockaddr*>(&address), length);
  }
  // On a free port of the loopback address; the display number is the port's.
  bool Tcp(int* number) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!Listen(AF_INET, reinterpret_cast<sockaddr*>(&address), sizeof(address))) return false;
    socklen_t length = sizeof(address);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *number = ntohs(address.sin_port) - 6000;
    return true;
  }
  int client = -1;

 private:
  bool Listen(int family, sockaddr* address, socklen_t length) {
    listener = socket(family, SOCK_STREAM, 0);
    if (listener < 0 || bind(listener, address, length) != 0 || listen(listener, 1) != 0) return false;
    if (family == AF_INET) {
      socklen_t bound = length;
      getsockname(listener, address, &bound);
    }
    client = socket(family, SOCK_STREAM, 0);
    return client >= 0 && connect(client, address, length) == 0;
  }
  int listener = -1;
  std::string path;
};

// Far above the numbers X servers take for themselves.
int FreeNumber(int offset) { return 40000 + (getpid() % 5000) * 4 + offset; }

TEST(Allegro5XSockets, AConnectionIsToTheDisplayItsNameGives) {
  const int abstract_number = FreeNumber(0);
  const int file_number = FreeNumber(1);
  FakeDisplay abstract;
  FakeDisplay file;
  FakeDisplay tcp;
  int tcp_number = 0;
  ASSERT_TRUE(abstract.Local(abstract_number, true));
  ASSERT_TRUE(file.Local(file_number, false));
  ASSERT_TRUE(tcp.Tcp(&tcp_number));
  const std::string a = std::to_string(abstract_number);
  const std::string f = std::to_string(file_number);
  const std::string t = std::to_string(tcp_number);
  const struct {
    int fd;
    std::string name;
    bool is;
  } cases[] = {
      {abstract.client, ":" + a, true},
      {abstract.client, ":" + a + ".0", true},
      {abstract.client, "unix:" + a, true},
      {abstract.client, "unix/:" + a, true},
      {abstract.client, ":" + std::to_string(abstract_number + 2), false},
      {abstract.client, "localhost:" + a, false},
      {file.client, ":" + f, true},
      {file.client, ":" + f + ".1", true},
      {file.client, ":" + a, false},
      {tcp.client, "localhost:" + t, true},
      {tcp.client, "127.0.0.1:" + t + ".0", true},
      {tcp.client, "tcp/localhost:" + t, true},
      {tcp.client, ":" + t, false},
      {tcp.client, "localhost:" + std::to_string(tcp_number + 1), false},
      {abstract.client, "", false},
      {abstract.client, a, false},
      {abstract.client, ":", false},
      {abstract.client, ":" + a + "x", false},
      {abstract.client, "host::" + a, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsConnectionToXDisplay(c.fd, c.name), c.is) << "'" << c.name << "'";

  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_FALSE(IsConnectionToXDisplay(pair[0], ":" + a)) << "a socket pair";
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
