#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <iconv.h>

#include <atomic>
#include <string>
#include <thread>

#include "A5TestUtil.hpp"
#include "Allegro5Clipboard.hpp"
#include "Allegro5System.hpp"
#include "KavelClipboard.hpp"
#include "KavelGraphicsContext.hpp"
#include "LogCapture.hpp"
#include "PrivateXServer.hpp"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Another X client, for the clipboard's other side: it can own the CLIPBOARD
// selection with a text of its own, and read what the current owner offers.
class OtherClient {
 public:
  OtherClient() : x(XOpenDisplay(nullptr)) {
    if (!x) return;
    window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(x, "CLIPBOARD", False);
    utf8 = XInternAtom(x, "UTF8_STRING", False);
    targets = XInternAtom(x, "TARGETS", False);
    property = XInternAtom(x, "KAVEL_TEST_CLIP", False);
  }
  ~OtherClient() {
    StopServing();
    if (x) XCloseDisplay(x);
  }
  bool Valid() const { return x != nullptr; }
  bool Owned() { return XGetSelectionOwner(x, clipboard) != None; }

  // Owns the selection and answers requests for it on a thread of its own until
  // StopServing. A Latin-1 owner, as older programs are, offers its bytes as
  // STRING only and refuses every other form.
  void Offer(const std::string& text) { Own(text, false); }
  void OfferLatin1Only(const std::string& latin1) { Own(latin1, true); }
  void Own(const std::string& text, bool latin1) {
    StopServing();
    offered = text;
    latin1_only = latin1;
    XSetSelectionOwner(x, clipboard, window, CurrentTime);
    XFlush(x);
    serving = true;
    server = std::thread([this] { Serve(); });
  }
  void StopServing() {
    if (!serving.exchange(false)) return;
    server.join();
  }

  // What the selection's owner gives as UTF-8 text; "(none)" without an answer.
  std::string Read() {
    XConvertSelection(x, clipboard, utf8, property, window, CurrentTime);
    XFlush(x);
    XEvent event;
    const double end = al_get_time() + 5.0;
    while (al_get_time() < end) {
      if (!XCheckTypedWindowEvent(x, window, SelectionNotify, &event)) {
        al_rest(0.01);
        continue;
      }
      if (event.xselection.property == None) return "(none)";
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(x, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
      std::string text = data ? std::string(reinterpret_cast<char*>(data), count) : "";
      if (data) XFree(data);
      return text;
    }
    return "(none)";
  }

 private:
  void Serve() {
    while (serving) {
      XEvent event;
      if (!XCheckTypedWindowEvent(x, window, SelectionRequest, &event)) {
        al_rest(0.005);
        continue;
      }
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply = {};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      reply.xselection.property = request.property ? request.property : request.target;
      if (request.target == targets) {
        Atom offered_targets[] = {targets, XA_STRING, utf8};
        XChangeProperty(x, request.requestor, reply.xselection.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(offered_targets), latin1_only ? 2 : 3);
      } else if (latin1_only && request.target != XA_STRING) {
        reply.xselection.property = None;
      } else {
        XChangeProperty(x, request.requestor, reply.xselection.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
      }
      XSendEvent(x, request.requestor, False, NoEventMask, &reply);
      XFlush(x);
    }
  }

  Display* x;
  Window window = 0;
  Atom clipboard = 0, utf8 = 0, targets = 0, property = 0;
  std::string offered;
  bool latin1_only = false;
  std::atomic<bool> serving{false};
  std::thread server;
};

class Allegro5ClipboardTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RequireDisplay();
    ASSERT_TRUE(x_server.Start()) << "could not start an X server of the test's own";
    system = GetAllegro5System();
    ASSERT_NE(system, nullptr);
    states = system->Initialize(2047);
  }
  // Allegro lets go of the X server before it goes.
  static void TearDownTestSuite() {
    if (system && al_is_system_installed()) system->Shutdown();
    x_server.Stop();
  }
  void SetUp() override {
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(states & KAVEL_SYSTEM) << PrintFailedKavelInitStates(2047, states);
    clipboard = system->GetSystemClipboard();
    ASSERT_NE(clipboard, nullptr);
  }
  static PrivateXServer x_server;
  static Allegro5System* system;
  static int states;
  KavelClipboard* clipboard = nullptr;
};

PrivateXServer Allegro5ClipboardTest::x_server;

Allegro5System* Allegro5ClipboardTest::system = nullptr;
int Allegro5ClipboardTest::states = 0;

// Without a window there is no display to reach the system clipboard through.
TEST_F(Allegro5ClipboardTest, WithoutAnActiveWindowTheTextIsEmpty) {
  ASSERT_EQ(system->GetActiveWindow(), nullptr);
  clipboard->CopyToClipboard("kept nowhere");
  EXPECT_EQ(clipboard->GetClipboardString(), "");
}

TEST_F(Allegro5ClipboardTest, TextGoesToTheSystemClipboardAndComesBackFromOtherPrograms) {
  Watchdog watchdog(60, "clipboard round trips");
  KavelGraphicsContext* window = system->CreateGraphicsContext("clipboard window", 64, 64, ALLEGRO_WINDOWED);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(system->GetActiveWindow(), window);
  OtherClient other;
  ASSERT_TRUE(other.Valid());

  // Nobody owns the clipboard on a fresh X server.
  if (!other.Owned()) {
    EXPECT_EQ(clipboard->GetClipboardString(), "");
  }

  clipboard->CopyToClipboard("copied by Kavel");
  EXPECT_EQ(clipboard->GetClipboardString(), "copied by Kavel");
  EXPECT_EQ(other.Read(), "copied by Kavel");

  // Each read gives the owner's text as it is now, the first one included.
  other.Offer("offered by another program");
  EXPECT_EQ(clipboard->GetClipboardString(), "offered by another program");
  other.Offer("changed by another program");
  EXPECT_EQ(clipboard->GetClipboardString(), "changed by another program");
  other.StopServing();
  // The text stays in the framework's clipboard; the core's getter reads it.
  EXPECT_EQ(clipboard->KavelClipboard::GetClipboardString(), "changed by another program");

  // Back to a text of ours, which Allegro reads from its own window.
  clipboard->CopyToClipboard("ours again");
  EXPECT_EQ(clipboard->GetClipboardString(), "ours again");
  EXPECT_EQ(other.Read(), "ours again");

  system->FreeGraphicsContext(window);
}

TEST_F(Allegro5ClipboardTest, TextOfAProgramThatOffersOnlyLatin1ComesBackAsUtf8) {
  Watchdog watchdog(60, "Latin-1 clipboard");
  KavelGraphicsContext* window = system->CreateGraphicsContext("Latin-1 window", 64, 64, ALLEGRO_WINDOWED);
  ASSERT_NE(window, nullptr);
  OtherClient other;
  ASSERT_TRUE(other.Valid());

  other.OfferLatin1Only("caf\xe9 na\xefve, 100\xb0");
  EXPECT_EQ(clipboard->GetClipboardString(), "caf\xc3\xa9 na\xc3\xafve, 100\xc2\xb0");
  other.StopServing();

  system->FreeGraphicsContext(window);
}

// The C library's own converter, to check the whole byte range against.
std::string Latin1ToUtf8ByIconv(const std::string& latin1) {
  iconv_t cd = iconv_open("UTF-8", "ISO-8859-1");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no iconv)";
  std::string in = latin1;
  std::string out(latin1.size() * 2, '\0');
  char* in_ptr = &in[0];
  char* out_ptr = &out[0];
  size_t in_left = in.size();
  size_t out_left = out.size();
  const size_t converted = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (converted == static_cast<size_t>(-1)) return "(iconv failed)";
  out.resize(out.size() - out_left);
  return out;
}

// Below 0x80 a Latin-1 byte is ASCII and stays one byte; from 0x80 on it takes two,
// the first 0xC2 up to 0xBF and 0xC3 from 0xC0. The text is as long as the owner
// says, so a NUL inside it is a character like any other.
TEST_F(Allegro5ClipboardTest, EachLatin1ByteBecomesItsOwnUtf8Character) {
  Watchdog watchdog(60, "Latin-1 bytes");
  KavelGraphicsContext* window = system->CreateGraphicsContext("Latin-1 bytes window", 64, 64, ALLEGRO_WINDOWED);
  ASSERT_NE(window, nullptr);
  OtherClient other;
  ASSERT_TRUE(other.Valid());

  const struct {
    std::string latin1;
    std::string utf8;
  } cases[] = {
      {"\x01", "\x01"},
      {"\x7f", "\x7f"},
      {"\x80", "\xc2\x80"},
      {"\xbf", "\xc2\xbf"},
      {"\xc0", "\xc3\x80"},
      {"\xff", "\xc3\xbf"},
      {"~\x7f\x80\xff!", "~\x7f\xc2\x80\xc3\xbf!"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "offered " << testing::PrintToString(c.latin1));
    other.OfferLatin1Only(c.latin1);
    EXPECT_EQ(clipboard->GetClipboardString(), c.utf8);
  }

  std::string every_byte;
  for (int code = 0; code < 256; ++code) every_byte += static_cast<char>(code);
  other.OfferLatin1Only(every_byte);
  EXPECT_EQ(clipboard->GetClipboardString(), Latin1ToUtf8ByIconv(every_byte));
  other.StopServing();

  system->FreeGraphicsContext(window);
}

}  // namespace
