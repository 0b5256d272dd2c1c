#include "Allegro5Clipboard.hpp"

#include <chrono>
#include <thread>

#include <allegro5/allegro.h>
#include <allegro5/allegro_x.h>

#include "Allegro5GraphicsContext.hpp"
#include "KavelException.hpp"
#include "KavelLibrary.hpp"
#include "KavelSystem.hpp"
#include "KavelWindowManager.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// How long another program may take to hand over its clipboard text.
const double kSelectionWait = 1.0;

// The system clipboard belongs to a display: the one of the active window.
ALLEGRO_DISPLAY* ActiveDisplay() {
  if (!al_is_system_installed()) return nullptr;
  KavelSystem* system = nullptr;
  try {
    system = KavelLibrary::System("Allegro5");
  } catch (const KavelException&) {
    return nullptr;
  }
  KavelWindowManager* manager = system ? system->GetWindowManager() : nullptr;
  if (!manager) return nullptr;
  Allegro5GraphicsContext* window = dynamic_cast<Allegro5GraphicsContext*>(manager->GetActiveWindow());
  return window ? window->display : nullptr;
}

enum class Answer { kText, kRefused, kNone };

// Asks the clipboard's owner for its text as `target` and waits for the answer:
// kText with the bytes and their type, kRefused when the owner cannot give that
// form, kNone when it does not answer in time.
Answer RequestText(Display* x, Window requestor, Atom clipboard, Atom target, std::string* bytes, Atom* type) {
  const Atom property = XInternAtom(x, "KAVEL_CLIPBOARD", False);
  XConvertSelection(x, clipboard, target, property, requestor, CurrentTime);
  XFlush(x);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kSelectionWait);
  XEvent event;
  bool answered = false;
  while (!answered && std::chrono::steady_clock::now() < end) {
    answered = XCheckTypedWindowEvent(x, requestor, SelectionNotify, &event);
    if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!answered) return Answer::kNone;
  if (event.xselection.property == None) return Answer::kRefused;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  *type = None;
  bytes->clear();
  if (XGetWindowProperty(x, requestor, property, 0, 1 << 24, True, AnyPropertyType, type, &format, &count,
                         &remaining, &data) == Success &&
      data && format == 8) {
    bytes->assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return Answer::kText;
}

// STRING is Latin-1, whose every byte is the code point of its character.
std::string Latin1ToUtf8(const std::string& latin1) {
  std::string utf8;
  utf8.reserve(latin1.size());
  for (const char c : latin1) {
    const unsigned char code = static_cast<unsigned char>(c);
    if (code < 0x80) {
      utf8 += c;
    } else {
      utf8 += static_cast<char>(0xC0 | (code >> 6));
      utf8 += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return utf8;
}

// The answer of the clipboard's owner when that is another program. Allegro's own
// request does not wait for the owner's answer: it returns what the previous
// request brought, so the first read after another program copied gives nothing,
// and later ones the text before the last change. The window's X server is asked
// here instead, waiting for the answer: for UTF-8 text first, and for Latin-1
// text from an owner that has only that. False when Allegro's window itself owns
// the clipboard (Allegro reads its own text correctly); an empty text when nobody
// owns it or the owner does not answer in time.
bool ReadForeignClipboard(ALLEGRO_DISPLAY* display, std::string* text) {
  Display* x = XOpenDisplay(nullptr);
  if (!x) {
    *text = "";
    return true;
  }
  const Atom clipboard = XInternAtom(x, "CLIPBOARD", False);
  const Window owner = XGetSelectionOwner(x, clipboard);
  if (owner == static_cast<Window>(al_get_x_window_id(display))) {
    XCloseDisplay(x);
    return false;
  }
  *text = "";
  if (owner != None) {
    const Window requestor = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    std::string bytes;
    Atom type = None;
    Answer answer = RequestText(x, requestor, clipboard, XInternAtom(x, "UTF8_STRING", False), &bytes, &type);
    if (answer == Answer::kRefused) answer = RequestText(x, requestor, clipboard, XA_STRING, &bytes, &type);
    if (answer == Answer::kText) *text = type == XA_STRING ? Latin1ToUtf8(bytes) : bytes;
    XDestroyWindow(x, requestor);
  }
  XCloseDisplay(x);
  return true;
}

}  // namespace

Allegro5Clipboard::Allegro5Clipboard(std::string object_name)
    : KavelClipboard("Allegro5Clipboard", std::move(object_name)) {}

Allegro5Clipboard::~Allegro5Clipboard() = default;

void Allegro5Clipboard::CopyToClipboard(std::string text) {
  KavelClipboard::CopyToClipboard(std::move(text));
  ALLEGRO_DISPLAY* display = ActiveDisplay();
  if (display) al_set_clipboard_text(display, clip_text.c_str());
}

std::string Allegro5Clipboard::GetClipboardString() {
  ALLEGRO_DISPLAY* display = ActiveDisplay();
  std::string foreign;
  if (display && ReadForeignClipboard(display, &foreign)) {
    clip_text = foreign;
  } else {
    char* text = display ? al_get_clipboard_text(display) : nullptr;
    clip_text = text ? text : "";
    if (text) al_free(text);
  }
  return KavelClipboard::GetClipboardString();
}
