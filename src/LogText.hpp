#ifndef KAVEL_LOG_TEXT_HPP
#define KAVEL_LOG_TEXT_HPP

#include <cstddef>
#include <string>
#include <string_view>

// What the terminal and the log file are given of a message, piece by piece. A log
// line shows text and nothing that acts on a terminal: every byte that
// EscapeNonPrintable escapes is escaped the same way (control bytes, DEL, the C1
// controls, bytes of broken UTF-8, the invisible format characters), except the
// tab and the line end, which the system's own texts use. Texts already escaped
// by EscapeNonPrintable (the file texts that QuoteFileText shows) pass unchanged:
// they hold neither those bytes nor a line end. A line that grows beyond
// kMaxLineBytes is cut at a character's edge and ends with " ... (N bytes)", N
// being the bytes its text was given.
//
// A character split across two pieces (a caller's pieces, or StringPrintF's cut
// at 1023 bytes) is held back until the next piece completes it; what no piece
// completes is escaped when the line or the message ends, so no half of a
// character ever reaches an output.
class LogLineFilter {
 public:
  static const size_t kMaxLineBytes = 4096;

  // Appends to out what text shows. A prefix counts toward the line's bound but
  // not toward the length a cut line tells.
  void Add(std::string_view text, std::string& out, bool prefix = false);
  // Whether text would show as it is, so that Add would append it whole: plain
  // ASCII text, tabs and line ends, with nothing held and room left on the line.
  bool PassesWhole(std::string_view text) const;
  // Counts text, for which PassesWhole held, as shown.
  void Passed(std::string_view text, bool prefix = false);
  // The end of the message: bytes held back are shown escaped, and a cut line that
  // did not end tells its length.
  void Finish(std::string& out);

 private:
  // A run of plain bytes, cut anywhere at the bound.
  void ShowPlain(const char* bytes, size_t size, std::string& out);
  // One character or one escape (shown bytes standing for given bytes of the text).
  void Show(const char* bytes, size_t shown, size_t given, std::string& out);
  void EndLine(std::string& out);

  char held[4] = {};
  size_t held_size = 0;
  // The bytes given for the current line's text, and the bytes shown of the line.
  size_t line_bytes = 0;
  size_t shown_bytes = 0;
  bool cut = false;
  bool in_prefix = false;
};

// A whole text as a log line shows it (through one LogLineFilter).
std::string LogSafeText(std::string_view text);
// A whole line as the logger writes it: the prefix and the text through one
// LogLineFilter, then the line end.
std::string LogLine(std::string_view prefix, std::string_view text);

#endif
