#include "LogText.hpp"

#include <cstdint>
#include <cstring>

#include "StringUtils.hpp"

namespace {

bool IsPlain(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; }

bool IsPlainOrLineEnd(unsigned char c) { return IsPlain(c) || c == '\n'; }

const char kHex[] = "0123456789abcdef";

}  // namespace

bool LogLineFilter::PassesWhole(std::string_view text) const {
  // Counted as one line: a piece that holds a line end may pass the slow way.
  if (held_size > 0 || cut || shown_bytes + text.size() > kMaxLineBytes) return false;
  // Eight bytes at a time: nearly every piece passes, so it is read to its end
  // anyway. A word with a byte below 0x20 or from 0x7F on (rarely another one, by
  // a carry) is looked at byte by byte, for its tabs and line ends.
  const char* bytes = text.data();
  const size_t size = text.size();
  size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, bytes + at, sizeof(word));
    const uint64_t below = (word - 0x2020202020202020ULL) & ~word & 0x8080808080808080ULL;
    const uint64_t above = ((word + 0x0101010101010101ULL) | word) & 0x8080808080808080ULL;
    if ((below | above) == 0) continue;
    for (size_t i = at; i < at + 8; ++i) {
      if (!IsPlainOrLineEnd(static_cast<unsigned char>(bytes[i]))) return false;
    }
  }
  for (; at < size; ++at) {
    if (!IsPlainOrLineEnd(static_cast<unsigned char>(bytes[at]))) return false;
  }
  return true;
}

void LogLineFilter::Passed(std::string_view text, bool prefix) {
  if (std::memchr(text.data(), '\n', text.size()) != nullptr) {
    // No line was cut: the last one starts anew.
    const size_t after = text.size() - text.rfind('\n') - 1;
    line_bytes = shown_bytes = after;
    return;
  }
  if (!prefix) line_bytes += text.size();
  shown_bytes += text.size();
}

void LogLineFilter::Add(std::string_view text, std::string& out, bool prefix) {
  in_prefix = prefix;
  std::string joined;
  if (held_size > 0) {
    joined.assign(held, held_size);
    joined.append(text.data(), text.size());
    held_size = 0;
    text = joined;
  }
  size_t at = 0;
  while (at < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '\n') {
      EndLine(out);
      out += '\n';
      ++at;
      continue;
    }
    if (IsPlain(c)) {
      size_t end = at + 1;
      while (end < text.size() && IsPlain(static_cast<unsigned char>(text[end]))) ++end;
      ShowPlain(text.data() + at, end - at, out);
      at = end;
      continue;
    }
    if (c >= 0x80) {
      if (const size_t length = PrintableUtf8Length(text, at)) {
        Show(text.data() + at, length, length, out);
        at += length;
        continue;
      }
      // The rest of the character may come with the next piece.
      if (StartsUnfinishedUtf8(text, at)) {
        held_size = text.size() - at;
        for (size_t i = 0; i < held_size; ++i) held[i] = text[at + i];
        break;
      }
    }
    const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0x0F]};
    Show(escape, sizeof(escape), 1, out);
    ++at;
  }
  in_prefix = false;
}

void LogLineFilter::Finish(std::string& out) {
  // Nothing came to complete them: they are the bytes of a broken character.
  for (size_t i = 0; i < held_size; ++i) {
    const unsigned char c = static_cast<unsigned char>(held[i]);
    const char escape[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 0x0F]};
    Show(escape, sizeof(escape), 1, out);
  }
  held_size = 0;
  if (cut) EndLine(out);
}

void LogLineFilter::ShowPlain(const char* bytes, size_t size, std::string& out) {
  if (!in_prefix) line_bytes += size;
  if (cut) return;
  const size_t room = kMaxLineBytes - shown_bytes;
  if (size > room) {
    out.append(bytes, room);
    shown_bytes = kMaxLineBytes;
    cut = true;
    return;
  }
  out.append(bytes, size);
  shown_bytes += size;
}

void LogLineFilter::Show(const char* bytes, size_t shown, size_t given, std::string& out) {
  if (!in_prefix) line_bytes += given;
  if (cut) return;
  // A character or an escape is shown whole or not at all.
  if (shown_bytes + shown > kMaxLineBytes) {
    cut = true;
    return;
  }
  out.append(bytes, shown);
  shown_bytes += shown;
}

void LogLineFilter::EndLine(std::string& out) {
  if (cut) out += " ... (" + std::to_string(line_bytes) + " bytes)";
  line_bytes = 0;
  shown_bytes = 0;
  cut = false;
}

std::string LogSafeText(std::string_view text) {
  LogLineFilter filter;
  std::string out;
  filter.Add(text, out);
  filter.Finish(out);
  return out;
}

std::string LogLine(std::string_view prefix, std::string_view text) {
  LogLineFilter filter;
  std::string out;
  filter.Add(prefix, out, true);
  filter.Add(text, out);
  filter.Finish(out);
  out += '\n';
  return out;
}
