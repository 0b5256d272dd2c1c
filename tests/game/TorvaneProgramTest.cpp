#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "LogCapture.hpp"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string Dirname(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The program sits in the build folder, one above the test programs.
std::string ProgramPath() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return "";
  return Dirname(Dirname(std::string(exe, n))) + "/torvane";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Where each text is found, in order; npos from the first one missing.
bool InOrder(const std::string& text, std::initializer_list<std::string> parts) {
  std::string::size_type at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

// One run of the program in a working folder of its own, prepared with the game's
// data and font.
class TorvaneRun {
 public:
  TorvaneRun() {
    char pattern[] = "/tmp/torvane-run-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made) folder = made;
  }
  ~TorvaneRun() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (!folder.empty()) Shell("rm -rf '" + folder + "'");
  }

  bool Prepare(bool with_font) {
    const char* source = std::getenv("KAVEL_SOURCE_DIR");
    if (folder.empty() || !source) return false;
    if (!Shell("cp -r '" + std::string(source) + "/Data' '" + folder + "/'")) return false;
    return !with_font || Shell(std::string("cp '") + kFont + "' '" + folder + "/Verdana.ttf'");
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  void Start(bool with_display = true) {
    const std::string program = ProgramPath();
    pid = fork();
    if (pid == 0) {
      if (!with_display) unsetenv("DISPLAY");
      if (chdir(folder.c_str()) != 0) _exit(126);
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      // The program leaves its worker threads to the end of the process by design.
      if (const char* tsan = std::getenv("TSAN_OPTIONS")) {
        setenv("TSAN_OPTIONS", (std::string(tsan) + ":report_thread_leaks=0").c_str(), 1);
      }
      execl(program.c_str(), "torvane", static_cast<char*>(nullptr));
      _exit(127);
    }
  }

  std::string Log() const { return ReadFile(Path("TorvaneLog.txt")); }
  std::string Output() const { return ReadFile(Path("stdout.txt")); }

  bool WaitForLog(const std::string& text, double seconds) const {
    for (double waited = 0; waited < seconds; waited += 0.1) {
      if (Log().find(text) != std::string::npos) return true;
      Sleep(0.1);
    }
    return false;
  }

  // The exit code, or -1 when the program did not end by itself in time.
  int WaitForExit(double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.05) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      Sleep(0.05);
    }
    return -1;
  }

  pid_t Pid() const { return pid; }

 private:
  std::string folder;
  pid_t pid = -1;
};

// The top-level window the process put up, by its _NET_WM_PID.
Window FindWindowOf(Display* x, pid_t pid, double seconds) {
  const Atom pid_atom = XInternAtom(x, "_NET_WM_PID", False);
  for (double waited = 0; waited < seconds; waited += 0.1) {
    Window root_return, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data) {
          if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) found = children[i];
          XFree(data);
        }
      }
      if (children) XFree(children);
    }
    if (found) return found;
    Sleep(0.1);
  }
  return 0;
}

// What a window manager sends when the user closes the window.
void RequestClose(Display* x, Window window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
}

// The window's contents as the X server holds them, saved as a PNG through Allegro.
bool SaveScreenshot(Display* x, Window window, const std::string& path) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x, window, &attributes)) return false;
  XImage* image = XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (!image) return false;
  static const bool started = al_init() && al_init_image_addon();
  bool saved = false;
  if (started) {
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(attributes.width, attributes.height);
    if (bitmap) {
      ALLEGRO_STATE state;
      al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
      al_set_target_bitmap(bitmap);
      al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
      for (int py = 0; py < attributes.height; ++py) {
        for (int px = 0; px < attributes.width; ++px) {
          const unsigned long p = XGetPixel(image, px, py);
          al_put_pixel(px, py, al_map_rgb((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff));
        }
      }
      al_unlock_bitmap(bitmap);
      al_restore_state(&state);
      saved = al_save_bitmap(path.c_str(), bitmap);
      al_destroy_bitmap(bitmap);
    }
  }
  XDestroyImage(image);
  return saved;
}

// An X server of the suite's own: the program test moves the pointer and types,
// which must not reach the windows of tests running beside it on the shared server.
class PrivateXServer {
 public:
  bool Start() {
    for (int n = 200; n < 300 && pid <= 0; ++n) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      if (access(socket.c_str(), F_OK) == 0 || access(lock.c_str(), F_OK) == 0) continue;
      const std::string name = ":" + std::to_string(n);
      pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
          dup2(null, 1);
          dup2(null, 2);
        }
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      for (double waited = 0; waited < 10; waited += 0.05) {
        if (access(socket.c_str(), F_OK) == 0) {
          display_name = name;
          return true;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) break;
        Sleep(0.05);
      }
      Stop();
    }
    return false;
  }
  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
  const std::string& Name() const { return display_name; }

 private:
  pid_t pid = -1;
  std::string display_name;
};

class TorvaneProgramTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RequireDisplay();
    // Without Xvfb the shared display serves, at the risk of crossing other tests.
    if (server.Start()) setenv("DISPLAY", server.Name().c_str(), 1);
  }
  // Allegro, started here for the screenshot, holds a connection to the server and
  // must let go of it before the server goes.
  static void TearDownTestSuite() {
    if (al_is_system_installed()) al_uninstall_system();
    server.Stop();
  }

  void SetUp() override {
    ASSERT_EQ(access(ProgramPath().c_str(), X_OK), 0) << "the program is not built: " << ProgramPath();
    ASSERT_NE(std::getenv("KAVEL_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
    ASSERT_EQ(access(kFont, R_OK), 0) << kFont << " is missing (package fonts-dejavu-core)";
    x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
  }
  void TearDown() override {
    if (x) XCloseDisplay(x);
  }

  Display* x = nullptr;
  static PrivateXServer server;
};

PrivateXServer TorvaneProgramTest::server;

TEST_F(TorvaneProgramTest, APlayerStartsChicagoFiresAndClosesTheWindow) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  run.Start();
  ASSERT_TRUE(run.WaitForLog("Game successfully created.", 60)) << run.Log() << run.Output();
  const Window window = FindWindowOf(x, run.Pid(), 30);
  ASSERT_NE(window, 0u) << "no window of the program";
  const std::string id = std::to_string(window);

  ASSERT_TRUE(Shell("xdotool windowfocus --sync " + id));
  Sleep(0.5);
  ASSERT_TRUE(Shell("xdotool key 1"));
  ASSERT_TRUE(run.WaitForLog("Player::Setup - spread is 1", 20)) << "key 1 did not start Chicago";
  for (const char* at : {"300 300", "520 250", "700 330"}) {
    ASSERT_TRUE(Shell(std::string("xdotool mousemove --window ") + id + " " + at + " click 1"));
    Sleep(0.3);
  }
  ASSERT_TRUE(Shell("xdotool mousemove --window " + id + " 600 420"));
  Sleep(1.0);
  EXPECT_TRUE(SaveScreenshot(x, window, "torvane-play.png"));

  RequestClose(x, window);
  const int code = run.WaitForExit(30);
  EXPECT_EQ(code, 0) << run.Output();
  const std::string log = run.Log();
  EXPECT_EQ(log.rfind("Torvane log:\n", 0), 0u);
  EXPECT_TRUE(InOrder(log, {"KAVEL INFO     : Game successfully created.\n", "KAVEL INFO     : Game closed.\n"}))
      << log;
  EXPECT_EQ(log.find("Failed to load Verdana.ttf!"), std::string::npos);
  EXPECT_EQ(log.find("Game encountered an exception"), std::string::npos);
}

TEST_F(TorvaneProgramTest, WithoutTheCitiesFileTheGameReportsAndClosesWithCodeZero) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  std::remove(run.Path("Data/Cities.txt").c_str());
  run.Start();
  EXPECT_EQ(run.WaitForExit(60), 0) << run.Output();
  const std::string log = run.Log();
  EXPECT_TRUE(InOrder(
      log, {"KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n",
            "KAVEL ERROR    : Game encountered an exception and needs to close.\n", "KAVEL INFO     : Game closed.\n"}))
      << log;
  EXPECT_EQ(log.find("Game successfully created."), std::string::npos);
}

// A setting that only fails when a game starts ends the main loop the same way.
TEST_F(TorvaneProgramTest, AGameThatCannotStartEndsTheProgramWithCodeZero) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  {
    std::ofstream config(run.Path("Data/Config.txt"));
    config << "[AI]\nplayer_launcher_string_easy = 4\n";
  }
  run.Start();
  ASSERT_TRUE(run.WaitForLog("Game successfully created.", 60)) << run.Log() << run.Output();
  const Window window = FindWindowOf(x, run.Pid(), 30);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(window)));
  Sleep(0.5);
  ASSERT_TRUE(Shell("xdotool key 1"));
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  EXPECT_TRUE(InOrder(run.Log(), {"Player::Setup - spread is 4", "Player::Setup - spread number is invalid (4)",
                                  "KAVEL ERROR    : Game encountered an exception and needs to close.\n",
                                  "KAVEL INFO     : Game closed.\n"}))
      << run.Log();
}

TEST_F(TorvaneProgramTest, WithoutTheFontTheGameWarnsAndCloseFromTheMenuEndsIt) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(false));
  run.Start();
  ASSERT_TRUE(run.WaitForLog("Game successfully created.", 60)) << run.Log() << run.Output();
  EXPECT_TRUE(InOrder(run.Log(), {"KAVEL WARN     : Failed to load Verdana.ttf!\n", "Game successfully created."}));
  const Window window = FindWindowOf(x, run.Pid(), 30);
  ASSERT_NE(window, 0u);
  Sleep(0.5);
  RequestClose(x, window);
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  EXPECT_NE(run.Log().find("KAVEL INFO     : Game closed.\n"), std::string::npos);
}

// A failure before the game is built is not caught: the process stops at once and
// reports it by its code.
TEST_F(TorvaneProgramTest, WithoutADisplayTheStartFailsWithoutClosingWords) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  run.Start(false);
  const int code = run.WaitForExit(60);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1) << "the program did not end";
  const std::string log = run.Log();
  EXPECT_NE(log.find("Failed to create valid window!"), std::string::npos) << log;
  EXPECT_EQ(log.find("Game closed."), std::string::npos);
}

// Even as root a log path that is a folder cannot be opened as a file.
TEST_F(TorvaneProgramTest, ALogFileThatCannotBeOpenedIsReportedOnStandardOutput) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_EQ(mkdir(run.Path("TorvaneLog.txt").c_str(), 0755), 0);
  std::remove(run.Path("Data/Cities.txt").c_str());
  run.Start();
  EXPECT_EQ(run.WaitForExit(60), 0);
  const std::string output = run.Output();
  EXPECT_TRUE(InOrder(output, {"Failed to open TorvaneLog.txt!\n", "KAVEL INFO     : Game closed.\n"})) << output;
}

}  // namespace
