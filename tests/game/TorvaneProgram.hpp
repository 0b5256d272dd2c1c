#ifndef KAVEL_TEST_TORVANE_PROGRAM_HPP
#define KAVEL_TEST_TORVANE_PROGRAM_HPP

// The real program under test: a run of it in a working folder of its own, the
// window it puts up on the test's private X server, what that window shows, and the
// player's keys and mouse through xdotool.

#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_image.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LogCapture.hpp"
#include "PrivateXServer.hpp"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "X11CloseRequest.hpp"

namespace torvane_test {

const char* const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::string Dirname(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The program sits in the build folder, one above the test programs.
inline std::string ProgramPath() {
  char exe[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (n <= 0) return "";
  return Dirname(Dirname(std::string(exe, n))) + "/torvane";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

inline void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// Whether the texts are found one after the other, in this order.
inline bool InOrder(const std::string& text, std::initializer_list<std::string> parts) {
  std::string::size_type at = 0;
  for (const std::string& part : parts) {
    at = text.find(part, at);
    if (at == std::string::npos) return false;
    at += part.size();
  }
  return true;
}

inline int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

// Polls until the condition holds or the time runs out. The times are generous: the
// game's clock is its steps, which a slow build or a busy machine draws more slowly.
inline bool WaitFor(const std::function<bool()>& condition, double seconds, double every = 0.1) {
  for (double waited = 0; waited < seconds; waited += every) {
    if (condition()) return true;
    Sleep(every);
  }
  return condition();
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
  TorvaneRun(const TorvaneRun&) = delete;
  TorvaneRun& operator=(const TorvaneRun&) = delete;

  bool Prepare(bool with_font) {
    const char* source = std::getenv("KAVEL_SOURCE_DIR");
    if (folder.empty() || !source) return false;
    if (!Shell("cp -r '" + std::string(source) + "/Data' '" + folder + "/'")) return false;
    // A player's own overrides in the source tree are not the test's.
    std::remove(Path("Data/Config.txt").c_str());
    return !with_font || Shell(std::string("cp '") + kFont + "' '" + folder + "/Verdana.ttf'");
  }

  // The player's overrides, "Data/Config.txt".
  bool WriteConfig(const std::string& text) const {
    std::ofstream config(Path("Data/Config.txt"), std::ios::binary);
    config << text;
    return static_cast<bool>(config);
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  // A variable set in the program's environment when it starts.
  void SetEnvironment(const std::string& name, const std::string& value) { environment.emplace_back(name, value); }

  // The program's standard output a pipe whose reader has gone, as in
  // `torvane | true` or a pager that was closed; its standard error still goes to
  // Output().
  void OutputToAGoneReader() { reader_gone = true; }

  void Start(bool with_display = true) {
    const std::string program = ProgramPath();
    pid = fork();
    if (pid == 0) {
      if (!with_display) unsetenv("DISPLAY");
      for (const auto& variable : environment) setenv(variable.first.c_str(), variable.second.c_str(), 1);
      if (chdir(folder.c_str()) != 0) _exit(126);
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      int pipe_ends[2];
      if (reader_gone) {
        if (pipe(pipe_ends) != 0) _exit(125);
        close(pipe_ends[0]);
        dup2(pipe_ends[1], 1);
        close(pipe_ends[1]);
      }
      // SIGPIPE's default action, as a shell gives it, whatever the test's was.
      signal(SIGPIPE, SIG_DFL);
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

  bool WaitForLog(const std::string& text, double seconds, int times = 1) const {
    return WaitFor([&] { return Occurrences(Log(), text) >= times; }, seconds);
  }

  // The exit code, or -1 when the program did not end by itself in time.
  int WaitForExit(double seconds) {
    int code = -1;
    WaitFor(
        [&] {
          int status = 0;
          if (waitpid(pid, &status, WNOHANG) != pid) return false;
          pid = -1;
          code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return true;
        },
        seconds, 0.05);
    return code;
  }

  pid_t Pid() const { return pid; }

 private:
  std::string folder;
  std::vector<std::pair<std::string, std::string>> environment;
  bool reader_gone = false;
  pid_t pid = -1;
};

// The top-level window the process put up, by its _NET_WM_PID.
inline Window FindWindowOf(Display* x, pid_t pid, double seconds) {
  const Atom pid_atom = XInternAtom(x, "_NET_WM_PID", False);
  Window found = 0;
  WaitFor(
      [&] {
        Window root_return, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count)) {
          for (unsigned int i = 0; i < count && !found; ++i) {
            Atom type;
            int format;
            unsigned long items, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(x, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                                   &data) == Success &&
                data) {
              if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                found = children[i];
              }
              XFree(data);
            }
          }
          if (children) XFree(children);
        }
        return found != 0;
      },
      seconds);
  return found;
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The pixels of one colour in a region: how many, and the box around them.
struct Patch {
  int count = 0;
  int left = 0, top = 0, right = -1, bottom = -1;
  int Width() const { return count ? right - left + 1 : 0; }
  int Height() const { return count ? bottom - top + 1 : 0; }
};

// The window's contents as the X server holds them.
class Screen {
 public:
  bool Grab(Display* x, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, window, &attributes)) return false;
    XImage* image = XGetImage(x, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image) return false;
    width = attributes.width;
    height = attributes.height;
    pixels.resize(static_cast<size_t>(width) * height);
    for (int py = 0; py < height; ++py) {
      for (int px = 0; px < width; ++px) {
        const unsigned long p = XGetPixel(image, px, py);
        pixels[static_cast<size_t>(py) * width + px] = {static_cast<int>((p >> 16) & 0xff),
                                                        static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
      }
    }
    XDestroyImage(image);
    return true;
  }

  int Width() const { return width; }
  int Height() const { return height; }
  Rgb At(int px, int py) const {
    if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1};
    return pixels[static_cast<size_t>(py) * width + px];
  }

  // The pixels of exactly this colour in the rows from top to bottom, inclusive.
  Patch Find(Rgb colour, int top, int bottom) const {
    Patch patch;
    for (int py = std::max(top, 0); py <= std::min(bottom, height - 1); ++py) {
      for (int px = 0; px < width; ++px) {
        if (!(At(px, py) == colour)) continue;
        if (patch.count++ == 0) {
          patch.left = patch.right = px;
          patch.top = patch.bottom = py;
        }
        patch.left = std::min(patch.left, px);
        patch.right = std::max(patch.right, px);
        patch.bottom = py;
      }
    }
    return patch;
  }

  // The rows of the centres of every 3 by 3 square of pure red above the given row:
  // the heads of enemy missiles in flight. One-pixel lines of red light never make
  // such a square.
  std::vector<int> MissileHeadRows(int above) const {
    std::vector<int> rows;
    const Rgb red{255, 0, 0};
    for (int py = 1; py < std::min(above, height - 1); ++py) {
      for (int px = 1; px < width - 1; ++px) {
        bool square = true;
        for (int dy = -1; dy <= 1 && square; ++dy) {
          for (int dx = -1; dx <= 1 && square; ++dx) square = At(px + dx, py + dy) == red;
        }
        if (square) rows.push_back(py);
      }
    }
    return rows;
  }

  // Saved as a PNG through Allegro, which the test process starts for this alone.
  bool Save(const std::string& path) const {
    static const bool started = al_init() && al_init_image_addon();
    if (!started || width <= 0) return false;
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(width, height);
    if (!bitmap) return false;
    ALLEGRO_STATE state;
    al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
    al_set_target_bitmap(bitmap);
    if (al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY)) {
      for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
          const Rgb p = At(px, py);
          al_put_pixel(px, py, al_map_rgb(p.r, p.g, p.b));
        }
      }
      al_unlock_bitmap(bitmap);
    }
    al_restore_state(&state);
    const bool saved = al_save_bitmap(path.c_str(), bitmap);
    al_destroy_bitmap(bitmap);
    return saved;
  }

 private:
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
};

// What the screen shows, by the exact colours the game draws its texts in; the
// menu's lines are 16 pixels high, the banners' 36, and the game scene has none of
// these colours in these rows otherwise.
inline bool MenuShown(const Screen& s) {
  const int middle = s.Height() / 2;
  return s.Find({255, 0, 0}, middle - 50, middle - 30).count >= 20 &&
         s.Find({0, 255, 255}, middle - 10, middle + 10).count >= 20 &&
         s.Find({255, 255, 0}, middle + 10, middle + 30).count >= 20;
}

inline bool BannerShown(const Screen& s, Rgb colour) {
  const int middle = s.Height() / 2;
  const Patch banner = s.Find(colour, middle - 40, middle + 40);
  return banner.count >= 1000 && banner.Width() >= 300 && banner.Height() >= 20;
}
inline bool WonBannerShown(const Screen& s) { return BannerShown(s, {0, 255, 0}); }
inline bool LostBannerShown(const Screen& s) { return BannerShown(s, {255, 0, 0}); }

// The program on the suite's own X server: moving the pointer and typing must not
// reach the windows of tests running beside it, nor theirs this one.
class TorvaneProgramTest : public ::testing::Test {
 protected:
  // One connection for the whole suite: an X server resets itself when its last
  // client leaves, and refuses connections meanwhile.
  static void SetUpTestSuite() {
    // Without Xvfb the shared display serves, at the risk of crossing other tests.
    RequireDisplay();
    server.Start();
    x = XOpenDisplay(nullptr);
  }
  // Allegro, started here for the screenshots, holds a connection to the server and
  // must let go of it before the server goes.
  static void TearDownTestSuite() {
    if (al_is_system_installed()) al_uninstall_system();
    if (x) XCloseDisplay(x);
    x = nullptr;
    server.Stop();
  }

  void SetUp() override {
    ASSERT_EQ(access(ProgramPath().c_str(), X_OK), 0) << "the program is not built: " << ProgramPath();
    ASSERT_NE(std::getenv("KAVEL_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
    ASSERT_EQ(access(kFont, R_OK), 0) << kFont << " is missing (package fonts-dejavu-core)";
    ASSERT_NE(x, nullptr) << "no connection to the X server " << std::getenv("DISPLAY");
  }

  // Starts the run and waits for its window, focused for the keys to come.
  void Launch(TorvaneRun& run) {
    run.Start();
    ASSERT_TRUE(run.WaitForLog("Game successfully created.", 60)) << run.Log() << run.Output();
    window = FindWindowOf(x, run.Pid(), 30);
    ASSERT_NE(window, 0u) << "no window of the program";
    ASSERT_TRUE(Shell("xdotool windowfocus --sync " + std::to_string(window)));
    ASSERT_TRUE(WaitForScreen(MenuShown, 30)) << "the menu did not come up";
  }

  bool Key(const std::string& key) const { return Shell("xdotool key " + key); }
  // Moves the pointer to a point of the window, then runs the further xdotool
  // commands (clicks, button presses) there.
  bool Mouse(int px, int py, const std::string& then = "") const {
    return Shell("xdotool mousemove --window " + Id() + " " + std::to_string(px) + " " + std::to_string(py) + " " +
                 then);
  }
  std::string Id() const { return std::to_string(window); }

  // The first look at the window that satisfies the test, within the time.
  bool WaitForScreen(const std::function<bool(const Screen&)>& test, double seconds) {
    return WaitFor([&] { return screen.Grab(x, window) && test(screen); }, seconds, 0.1);
  }

  // The look kept in the test's own folder and, when TORVANE_UPDATE_SCREENSHOTS is
  // set, as the README's picture in docs/screenshots.
  void KeepScreenshot(const std::string& name) const {
    EXPECT_TRUE(screen.Save(name + ".png"));
    if (std::getenv("TORVANE_UPDATE_SCREENSHOTS")) {
      const std::string docs = std::string(std::getenv("KAVEL_SOURCE_DIR")) + "/docs/screenshots/";
      EXPECT_TRUE(screen.Save(docs + name + ".png")) << docs << name << ".png";
    }
  }

  Window window = 0;
  Screen screen;
  static Display* x;
  static PrivateXServer server;
};

inline Display* TorvaneProgramTest::x = nullptr;
inline PrivateXServer TorvaneProgramTest::server;

}  // namespace torvane_test

#endif
