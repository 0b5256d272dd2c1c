#include "StringUtils.hpp"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

int string_printf_buffer_size = 1024;

namespace {

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The parts of one conversion between its '%' and its conversion character.
struct ConversionSpec {
  std::string flags;      // without '#'
  std::string width;      // digits, "*" or empty
  std::string precision;  // '.' and digits or "*", or empty
  char conversion = '\0';
};

// Reads the conversion that starts just behind a '%' and returns where it ends.
const char* ReadConversion(const char* p, ConversionSpec& spec) {
  for (; *p && std::strchr("-+ #0", *p); ++p) {
    if (*p != '#') spec.flags += *p;
  }
  const auto read_count = [&p](std::string& into) {
    const char* start = p;
    if (*p == '*') {
      ++p;
    } else {
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    }
    into.append(start, p);
  };
  read_count(spec.width);
  if (*p == '.') {
    spec.precision = *p++;
    read_count(spec.precision);
  }
  while (*p && std::strchr("hlLqjzt", *p)) ++p;
  spec.conversion = *p;
  return *p ? p + 1 : p;
}

// Rewrites every `%p` conversion into a hexadecimal one of the address's full
// digits. A pointer and a uintptr_t travel through varargs alike on the platforms
// we build for, so the argument list needs no change; a `*` width or precision
// stays in the conversion, so the int it names is still taken where the caller
// put it. Width and precision keep their printf meaning for a hexadecimal
// conversion (blank padding; the least number of digits, all of them when no
// precision is given), and '#' is dropped: the text never gets a "0x".
std::string RewritePointerConversions(const char* format) {
  static const std::string all_digits = "." + std::to_string(2 * sizeof(void*));
  std::string out;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* conversion = p++;
    if (*p == '%') {
      out += "%%";
      ++p;
      continue;
    }
    ConversionSpec spec;
    p = ReadConversion(p, spec);
    if (spec.conversion == 'p') {
      out += '%' + spec.flags + spec.width + (spec.precision.empty() ? all_digits : spec.precision) + PRIxPTR;
    } else {
      out.append(conversion, p);
    }
  }
  return out;
}

bool HasPointerConversion(const char* format) {
  for (const char* p = std::strchr(format, '%'); p; p = std::strchr(p, '%')) {
    ++p;
    if (*p == '%') {
      ++p;
      continue;
    }
    ConversionSpec spec;
    p = ReadConversion(p, spec);
    if (spec.conversion == 'p') return true;
  }
  return false;
}

// The length of the well-formed UTF-8 sequence that the lead byte at text[at]
// begins (2 to 4), and the range its second byte must lie in, which shuts out
// overlong forms, the surrogates and code points above U+10FFFF; 0 for a byte that
// begins none.
size_t Utf8LeadLength(unsigned char lead, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return 4;
  }
  return 0;
}

// How many bytes from text[at] on agree with a well-formed UTF-8 sequence, up to
// its whole length; 0 when text[at] is no lead byte.
size_t Utf8AgreeingBytes(std::string_view text, size_t at, size_t& length) {
  unsigned char low = 0, high = 0;
  length = Utf8LeadLength(static_cast<unsigned char>(text[at]), low, high);
  if (length == 0) return 0;
  size_t agreeing = 1;
  for (; agreeing < length && at + agreeing < text.size(); ++agreeing) {
    const unsigned char c = static_cast<unsigned char>(text[at + agreeing]);
    if (c < (agreeing == 1 ? low : 0x80) || c > (agreeing == 1 ? high : 0xBF)) break;
  }
  return agreeing;
}

// The length of the well-formed UTF-8 sequence that starts at text[at], or 0.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
  size_t length = 0;
  return Utf8AgreeingBytes(text, at, length) == length ? length : 0;
}

// The code point of a well-formed sequence of length bytes.
uint32_t DecodeUtf8(std::string_view text, size_t at, size_t length) {
  static const unsigned char kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  uint32_t code = static_cast<unsigned char>(text[at]) & kLeadMask[length];
  for (size_t i = 1; i < length; ++i) code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return code;
}

// Characters that show nothing of their own or change how the text around them
// is shown: the C1 controls, the format characters (bidirectional embeddings,
// overrides, isolates and marks, zero-width characters, the byte-order mark, the
// soft hyphen, the interlinear annotation and tag characters, and the rest of the
// Unicode format category), the line and paragraph separators, and the
// noncharacters.
bool IsHiddenCharacter(uint32_t code) {
  struct Range {
    uint32_t first, last;
  };
  static const Range kHidden[] = {
      {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},
      {0x2028, 0x202E},   {0x2060, 0x206F},   {0xFDD0, 0xFDEF},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},
      {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  // U+FFFE and U+FFFF of every plane.
  if ((code & 0xFFFE) == 0xFFFE) return true;
  for (const Range& range : kHidden) {
    if (code >= range.first && code <= range.last) return true;
  }
  return false;
}

}  // namespace

size_t PrintableUtf8Length(std::string_view text, size_t at) {
  const size_t length = Utf8SequenceLength(text, at);
  if (length == 0 || IsHiddenCharacter(DecodeUtf8(text, at, length))) return 0;
  return length;
}

bool StartsUnfinishedUtf8(std::string_view text, size_t at) {
  size_t length = 0;
  const size_t agreeing = Utf8AgreeingBytes(text, at, length);
  return agreeing > 0 && agreeing < length && at + agreeing == text.size();
}

std::string StringPrintF(const char* format, ...) {
  if (!format) return std::string();
  const int size = string_printf_buffer_size > 0 ? string_printf_buffer_size : 1;
  char small[1024];
  std::vector<char> large;
  char* buffer = small;
  if (size > static_cast<int>(sizeof(small))) {
    large.resize(size);
    buffer = large.data();
  }
  std::string rewritten;
  if (HasPointerConversion(format)) {
    rewritten = RewritePointerConversions(format);
    format = rewritten.c_str();
  }
  va_list args;
  va_start(args, format);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
  int n = std::vsnprintf(buffer, static_cast<size_t>(size), format, args);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  va_end(args);
  if (n < 0) return std::string();
  return std::string(buffer);
}

std::vector<std::string> SplitByNewLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
      ++i;
      continue;
    }
    current += c;
    ++i;
  }
  // A text that does not end in a line end has a last line; an empty text is one
  // empty line.
  if (!current.empty() || lines.empty()) lines.push_back(current);
  return lines;
}

int CountNewLines(const std::string& text) {
  int count = 1;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\r') {
      ++count;
      if (i + 1 < n && text[i + 1] == '\n') ++i;
    } else if (text[i] == '\n') {
      ++count;
    }
  }
  return count;
}

std::list<std::string> SplitByDelimiter(const std::string& text, char delimiter) {
  std::list<std::string> fields;
  std::string current;
  for (const char* p = text.c_str(); *p; ++p) {
    if (*p == delimiter) {
      fields.push_back(current);
      current.clear();
    } else {
      current += *p;
    }
  }
  fields.push_back(current);
  return fields;
}

std::vector<std::string> SplitByDelimiters(const std::string& text, const std::string& delimiters) {
  std::vector<std::string> fields;
  if (text.empty()) return fields;
  if (delimiters.empty()) {
    fields.push_back(text);
    return fields;
  }
  // A hit is an occurrence of the whole delimiter text, as in ReplaceAll: the next
  // field starts as many characters behind the hit as the delimiter has, which with
  // a hit of any one of its characters would swallow the text behind it.
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(delimiters, pos);
    if (hit == std::string::npos) hit = text.size();
    fields.push_back(text.substr(pos, hit - pos));
    pos = hit + delimiters.size();
    if (pos >= text.size()) break;
  }
  return fields;
}

std::string ReplaceAll(const std::string& text, const char* find, const char* replacement) {
  if (!find || !*find) return text;
  const std::string what(find);
  const std::string with(replacement ? replacement : "");
  std::string out = text;
  size_t pos = 0;
  while ((pos = out.find(what, pos)) != std::string::npos) {
    out.replace(pos, what.size(), with);
    pos += with.size();
  }
  return out;
}

const char* SkipLeadingWhiteSpace(const char* text) {
  if (!text) return text;
  while (*text && IsSpace(*text)) ++text;
  return text;
}

void TrimTrailingWhiteSpace(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 0 && IsSpace(text[n - 1])) text[--n] = '\0';
}

const char* ReadQuotedString(const char* text, std::string& out) {
  out.clear();
  if (!text || *text != '"') return nullptr;
  const char* p = text + 1;
  while (*p && *p != '"') out += *p++;
  if (*p != '"') return nullptr;
  return p + 1;
}

char* CopyString(const char* text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

int FindChar(const char* text, int start, char c) {
  if (!text || start < 0) return -1;
  const size_t n = std::strlen(text);
  if (static_cast<size_t>(start) > n) return -1;
  const char* hit = std::strchr(text + start, c);
  if (!hit || c == '\0') return -1;
  return static_cast<int>(hit - (text + start));
}

int ReverseFindChar(const char* text, int start, char c) {
  if (!text || start < 0) return 1;
  const size_t n = std::strlen(text);
  if (static_cast<size_t>(start) > n) return 1;
  for (int i = start; i >= 0; --i) {
    if (text[i] == c) return i - start;
  }
  return 1;
}

int FindString(const char* text, int start, const char* find) {
  if (!text || !find || start < 0) return -1;
  const size_t n = std::strlen(text);
  if (static_cast<size_t>(start) > n) return -1;
  const char* hit = std::strstr(text + start, find);
  if (!hit) return -1;
  return static_cast<int>(hit - (text + start));
}

int FindClosingParenthesis(const char* text) {
  if (!text) return -1;
  int depth = 0;
  for (int i = 0; text[i]; ++i) {
    if (text[i] == '(') {
      ++depth;
    } else if (text[i] == ')') {
      if (depth == 1) return i;
      --depth;
    }
  }
  return -1;
}

std::string GetFileExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return std::string();
  return path.substr(dot + 1);
}

std::string GetShortFileName(const std::string& path) {
  const size_t sep = path.rfind('\\');
  if (sep == std::string::npos) return path;
  return path.substr(sep + 1);
}

std::string GetDirectoryPath(const std::string& path) {
  const size_t sep = path.find_last_of("\\/");
  if (sep == std::string::npos || sep == 0) return std::string();
  return path.substr(0, sep);
}

std::string RemoveTrailingSlash(std::string path) {
  if (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path;
}

std::string FixFilenameSlashes(const std::string& path) {
  std::string out = path;
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

std::string RemoveMnemonics(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size()) out += text[++i];
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string MnemonicUnderlineMask(const std::string& text) {
  std::string mask;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size()) {
        ++i;
        mask += (text[i] == '&') ? ' ' : '_';
      }
    } else {
      mask += ' ';
    }
  }
  return mask;
}

std::string GetDoubleString(double value) {
  return NormalizeNumberString(StringPrintF("%.30lg", value));
}

std::string NormalizeNumberString(const std::string& text) {
  bool negative = false;
  std::string digits;
  int point = -1;
  int exponent = 0;
  size_t i = 0;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    i = 1;
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.') {
      point = static_cast<int>(digits.size());
    } else if (c == 'e' || c == 'E') {
      ++i;
      bool exp_negative = false;
      if (i < text.size() && text[i] == '-') {
        exp_negative = true;
        ++i;
      }
      if (i < text.size() && text[i] == '+') ++i;
      while (i < text.size() && text[i] == '0') ++i;
      long value = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        if (value < 100000000) value = value * 10 + (text[i] - '0');
        ++i;
      }
      exponent = static_cast<int>(exp_negative ? -value : value);
      break;
    }
  }
  if (point < 0) point = static_cast<int>(digits.size());

  while (!digits.empty() && digits.back() == '0') {
    const int index = static_cast<int>(digits.size()) - 1;
    digits.pop_back();
    if (index < point) {
      --point;
      ++exponent;
    }
  }
  while (!digits.empty() && digits.front() == '0') {
    digits.erase(digits.begin());
    --exponent;
  }
  if (point > 1) {
    exponent += point - 1;
    point = 1;
  }
  if (exponent == 1 || exponent == 2) {
    point += exponent;
    exponent = 0;
    while (static_cast<int>(digits.size()) < point) digits += '0';
  } else if (exponent == -1 || exponent == -2) {
    digits.insert(0, static_cast<size_t>(-exponent), '0');
    exponent = 0;
  }
  return BuildNumberString(negative, digits, point, exponent);
}

std::string BuildNumberString(bool negative, std::string digits, int point, int exponent) {
  std::string out;
  if (negative) out += '-';
  const int count = static_cast<int>(digits.size());
  if (point > 0 && !digits.empty()) out += digits.substr(0, static_cast<size_t>(point < count ? point : count));
  if (point < count) {
    out += '.';
    out += digits.substr(static_cast<size_t>(point < 0 ? 0 : point));
  }
  if (exponent != 0) {
    out += 'e';
    out += std::to_string(exponent);
  }
  return out;
}

std::string EscapeNonPrintable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++at;
      continue;
    }
    if (const size_t length = PrintableUtf8Length(text, at)) {
      out.append(text, at, length);
      at += length;
      continue;
    }
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
    ++at;
  }
  return out;
}

std::string QuoteFileText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return EscapeNonPrintable(text);
  // On a character's edge, so that the head shows no half of a character that the
  // text holds whole.
  size_t cut = 0;
  while (cut < text.size()) {
    const size_t length = std::max<size_t>(Utf8SequenceLength(text, cut), 1);
    if (cut + length > limit) break;
    cut += length;
  }
  return EscapeNonPrintable(text.substr(0, cut)) + " ... (" + std::to_string(text.size()) + " bytes)";
}

std::string SystemErrorText(int error) {
  return error > 0 ? std::generic_category().message(error) : std::string("unknown error");
}
