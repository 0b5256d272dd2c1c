#ifndef KAVEL_STRING_UTILS_HPP
#define KAVEL_STRING_UTILS_HPP

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <vector>

// Size of the scratch buffer StringPrintF formats into; longer output is cut.
extern int string_printf_buffer_size;

// printf-style formatting. `%p` writes the address as zero-padded lowercase
// hexadecimal, two digits per address byte, with no "0x" (texts that want the
// prefix write it themselves), so object names look alike on every platform. A
// width or precision, given or taken from the arguments with `*`, acts as it does
// for a hexadecimal conversion.
std::string StringPrintF(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

std::vector<std::string> SplitByNewLines(const std::string& text);
int CountNewLines(const std::string& text);
std::list<std::string> SplitByDelimiter(const std::string& text, char delimiter);
std::vector<std::string> SplitByDelimiters(const std::string& text, const std::string& delimiters);
std::string ReplaceAll(const std::string& text, const char* find, const char* replacement);

// The text with every byte that is not printable text written as \xNN (two
// lowercase hexadecimal digits), one escape for each byte: control bytes, DEL,
// bytes outside a well-formed UTF-8 sequence, and the UTF-8 sequences of
// characters that show nothing of their own or change how the text around them is
// shown: the C1 controls, the characters of Unicode's format category (the
// bidirectional embeddings, overrides, isolates and marks, the zero-width
// characters and joiners, the byte-order mark, the soft hyphen, the interlinear
// annotation characters, the tags, and the rest; with U+2065, reserved among the
// invisible operators), the line and paragraph separators, and the noncharacters
// (U+FDD0 to U+FDEF, and the last two code points of every plane). Printable
// ASCII, the backslash included, and the rest of well-formed UTF-8 stay as they
// are, so a Windows path or an accented name reads as typed. For showing untrusted
// text on a terminal or in a log.
std::string EscapeNonPrintable(const std::string& text);
// A text read from a file as a log line shows it: EscapeNonPrintable of the text,
// or, for a text longer than limit bytes, of its first characters up to limit
// bytes (a character that would cross the bound is left out whole), followed by
// " ... (N bytes)" with the text's whole length. With the default, a quoted text
// takes at most 256 bytes of a line, far below what StringPrintF holds.
std::string QuoteFileText(const std::string& text, size_t limit = 64);
// The bound QuoteFileText is given for a file's path in a log line or an object's
// name: far above the paths the game's files have, far below the 4096 bytes a path
// may hold.
const size_t kQuotedPathBytes = 200;

// The length of the UTF-8 sequence at text[at] when EscapeNonPrintable leaves it as
// it is (a well-formed sequence of a character that shows itself); 0 otherwise,
// for ASCII too.
size_t PrintableUtf8Length(std::string_view text, size_t at);
// Whether the bytes from text[at] to the end are the start of a well-formed UTF-8
// sequence that only lacks its last bytes: a text cut, or handed on in pieces, in
// the middle of a character.
bool StartsUnfinishedUtf8(std::string_view text, size_t at);

// The system's reason for an error number (errno), as "No space left on device";
// "unknown error" for 0 or below, which no failure leaves.
std::string SystemErrorText(int error);

const char* SkipLeadingWhiteSpace(const char* text);
void TrimTrailingWhiteSpace(char* text);
const char* ReadQuotedString(const char* text, std::string& out);
char* CopyString(const char* text);

int FindChar(const char* text, int start, char c);
int ReverseFindChar(const char* text, int start, char c);
int FindString(const char* text, int start, const char* find);
int FindClosingParenthesis(const char* text);

// Pure text functions over Windows-shaped paths ('\' is their separator).
std::string GetFileExtension(const std::string& path);
std::string GetShortFileName(const std::string& path);
std::string GetDirectoryPath(const std::string& path);
std::string RemoveTrailingSlash(std::string path);
std::string FixFilenameSlashes(const std::string& path);

std::string RemoveMnemonics(const std::string& text);
std::string MnemonicUnderlineMask(const std::string& text);

std::string GetDoubleString(double value);
std::string NormalizeNumberString(const std::string& text);
std::string BuildNumberString(bool negative, std::string digits, int point, int exponent);

#endif
