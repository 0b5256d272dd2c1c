// Runs arbitrary text through the number and text helpers. Each helper must stay
// inside its input and keep the invariants callers rely on: a normalised number
// normalises to itself, the mnemonic mask lines up with the visible text, splits
// give back the text they came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "LogText.hpp"
#include "StringUtils.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::string Join(const std::vector<std::string>& parts, char separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string c_text(text.c_str());  // the C-string helpers stop at a zero

  // Texts without a significant digit (".e-2" gives ".00") and exponents beyond
  // what the reader keeps are not numbers the system writes; every other number's
  // normal form is its own normal form.
  const std::string normal = NormalizeNumberString(text);
  const size_t e = normal.find('e');
  const bool modest_exponent = e == std::string::npos || normal.size() - e <= 7;
  if (normal.find_first_of("123456789") != std::string::npos && modest_exponent) {
    Require(NormalizeNumberString(normal) == normal);
  }

  const std::string visible = RemoveMnemonics(text);
  Require(MnemonicUnderlineMask(text).size() == visible.size());

  std::string no_cr = c_text;
  no_cr.erase(std::remove(no_cr.begin(), no_cr.end(), '\r'), no_cr.end());
  const std::vector<std::string> lines = SplitByNewLines(no_cr);
  Require(!lines.empty());
  Require(static_cast<int>(lines.size()) <= CountNewLines(no_cr));

  std::vector<std::string> fields;
  for (const std::string& field : SplitByDelimiter(text, ',')) fields.push_back(field);
  Require(Join(fields, ',') == c_text);
  for (const std::string& field : SplitByDelimiters(text, ",")) Require(field.find(',') == std::string::npos);

  Require(ReplaceAll(text, "a", "aa").size() == text.size() + std::count(text.begin(), text.end(), 'a'));

  // What is shown holds nothing left to escape, and a cut text shows the start of
  // what the whole would show, within four bytes of output per byte of input.
  const std::string escaped = EscapeNonPrintable(text);
  Require(EscapeNonPrintable(escaped) == escaped);
  const std::string shown = QuoteFileText(text, 16);
  if (text.size() <= 16) {
    Require(shown == escaped);
  } else {
    const std::string tail = " ... (" + std::to_string(text.size()) + " bytes)";
    Require(shown.size() > tail.size() && shown.compare(shown.size() - tail.size(), tail.size(), tail) == 0);
    const size_t head = shown.size() - tail.size();
    Require(head <= 64 && escaped.compare(0, head, shown, 0, head) == 0);
  }

  // What a log line shows: nothing that acts on a terminal but the tab and the line
  // end (with those two set aside, nothing left to escape), the same whatever
  // pieces the text comes in, and what EscapeNonPrintable wrote shown unchanged.
  const std::string logged = LogSafeText(text);
  std::string flat = logged;
  std::replace(flat.begin(), flat.end(), '\t', ' ');
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  Require(EscapeNonPrintable(flat) == flat);
  // It holds no line end: one line, cut only beyond the bound.
  if (escaped.size() <= LogLineFilter::kMaxLineBytes) Require(LogSafeText(escaped) == escaped);
  {
    LogLineFilter filter;
    std::string pieces;
    const size_t step = size ? 1 + data[size - 1] % 7 : 1;
    for (size_t at = 0; at < text.size(); at += step) filter.Add(std::string_view(text).substr(at, step), pieces);
    filter.Finish(pieces);
    Require(pieces == logged);
  }

  const int length = static_cast<int>(c_text.size());
  const int start = size ? data[0] % (length + 2) : 0;
  const int hit = FindChar(c_text.c_str(), start, 'x');
  Require(hit == -1 || c_text[static_cast<size_t>(start + hit)] == 'x');
  const int back = ReverseFindChar(c_text.c_str(), start, 'x');
  Require(back == 1 || c_text[static_cast<size_t>(start + back)] == 'x');
  const int found = FindString(c_text.c_str(), start, "ab");
  Require(found == -1 || c_text.compare(static_cast<size_t>(start + found), 2, "ab") == 0);
  const int close = FindClosingParenthesis(c_text.c_str());
  Require(close == -1 || c_text[static_cast<size_t>(close)] == ')');

  std::string quoted;
  const char* rest = ReadQuotedString(c_text.c_str(), quoted);
  Require(rest == nullptr || (rest > c_text.c_str() && rest <= c_text.c_str() + c_text.size()));

  char* copy = CopyString(c_text.c_str());
  TrimTrailingWhiteSpace(copy);
  Require(std::strlen(copy) <= c_text.size());
  std::free(copy);
  Require(SkipLeadingWhiteSpace(c_text.c_str()) <= c_text.c_str() + c_text.size());

  (void)GetFileExtension(text);
  (void)GetShortFileName(text);
  (void)GetDirectoryPath(text);
  (void)StringPrintF("%s|%p", c_text.c_str(), static_cast<const void*>(data));
  return 0;
}
