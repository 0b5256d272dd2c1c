#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Allegro5XSockets.hpp"

namespace {

// A listening socket where an X display of that number would listen, and a
// client connected to it.
class FakeDisplay {
 public:
  ~FakeDisplay() {
    for (const int fd : others) close(fd);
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
  // One more client, -1 when it cannot connect.
  int Connect() {
    const int fd = socket(address.ss_family, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    others.push_back(fd);
    return connect(fd, reinterpret_cast<sockaddr*>(&address), address_length) == 0 ? fd : -1;
  }
  // The server's end of the next client's connection.
  int Accept() {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd >= 0) others.push_back(fd);
    return fd;
  }
  // The server closes its end, as a server that goes or kills the client does.
  void HangUp(int server_end) {
    others.erase(std::remove(others.begin(), others.end(), server_end), others.end());
    close(server_end);
  }
  int client = -1;

 private:
  bool Listen(int family, sockaddr* where, socklen_t length) {
    listener = socket(family, SOCK_STREAM, 0);
    if (listener < 0 || bind(listener, where, length) != 0 || listen(listener, 8) != 0) return false;
    if (family == AF_INET) {
      socklen_t bound = length;
      getsockname(listener, where, &bound);
    }
    std::memcpy(&address, where, length);
    address_length = length;
    client = socket(family, SOCK_STREAM, 0);
    return client >= 0 && connect(client, where, length) == 0;
  }
  int listener = -1;
  std::string path;
  sockaddr_storage address = {};
  socklen_t address_length = 0;
  std::vector<int> others;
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

// Whether the peer's closing has reached the socket; a watchdog of ten seconds
// for one that never comes.
bool HungUp(int fd) {
  pollfd socket = {fd, POLLRDHUP, 0};
  return poll(&socket, 1, 10000) > 0 && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// DISPLAY names the fake display while it lives, and Allegro's connections are
// forgotten at its end.
class DisplayNamed {
 public:
  explicit DisplayNamed(const std::string& name) {
    const char* now = std::getenv("DISPLAY");
    had = now != nullptr;
    if (had) before = now;
    setenv("DISPLAY", name.c_str(), 1);
  }
  ~DisplayNamed() {
    ForgetAllegroXConnections();
    if (had) {
      setenv("DISPLAY", before.c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
  }

 private:
  bool had = false;
  std::string before;
};

// A server that goes closes its end: over a local socket the client sees it hung
// up, over TCP only its reading end shut, and either is the loss.
TEST(Allegro5XSockets, AllegrosConnectionClosedByTheServerIsSeenLocallyAndOverTcp) {
  for (const bool tcp : {false, true}) {
    const std::string name = tcp ? "over TCP" : "over a local socket";
    FakeDisplay display;
    int number = FreeNumber(2);
    ASSERT_TRUE(tcp ? display.Tcp(&number) : display.Local(number, true)) << name;
    const DisplayNamed named((tcp ? "127.0.0.1:" : ":") + std::to_string(number));
    NoteSocketsBeforeAllegro();
    const int allegros = display.Connect();
    ASSERT_GE(allegros, 0) << name;
    // The constructor's client, then this one.
    ASSERT_GE(display.Accept(), 0) << name;
    const int server_end = display.Accept();
    ASSERT_GE(server_end, 0) << name;
    WatchAllegroXConnections();
    ASSERT_TRUE(AllegroHasXConnection()) << name;
    EXPECT_FALSE(AllegroXSocketClosed()) << name << ", the server there";
    display.HangUp(server_end);
    ASSERT_TRUE(HungUp(allegros)) << name;
    EXPECT_TRUE(AllegroXSocketClosed()) << name << ", the server gone";
  }
}

// A connection of the program's own to the same display, opened before Allegro's
// system starts, is not Allegro's: the server may close it alone (a client killed).
TEST(Allegro5XSockets, AConnectionToTheDisplayFromBeforeTheStartIsNotAllegros) {
  for (const bool tcp : {false, true}) {
    const std::string name = tcp ? "over TCP" : "over a local socket";
    FakeDisplay display;
    int number = FreeNumber(3);
    ASSERT_TRUE(tcp ? display.Tcp(&number) : display.Local(number, true)) << name;
    const DisplayNamed named((tcp ? "127.0.0.1:" : ":") + std::to_string(number));
    const int programs_server_end = display.Accept();
    ASSERT_GE(programs_server_end, 0) << name;
    NoteSocketsBeforeAllegro();
    const int allegros = display.Connect();
    ASSERT_GE(allegros, 0) << name;
    const int allegros_server_end = display.Accept();
    ASSERT_GE(allegros_server_end, 0) << name;
    WatchAllegroXConnections();
    display.HangUp(programs_server_end);
    ASSERT_TRUE(HungUp(display.client)) << name;
    EXPECT_FALSE(AllegroXSocketClosed()) << name << ", the program's own connection closed";
    display.HangUp(allegros_server_end);
    ASSERT_TRUE(HungUp(allegros)) << name;
    EXPECT_TRUE(AllegroXSocketClosed()) << name << ", Allegro's closed";
  }
}

}  // namespace
