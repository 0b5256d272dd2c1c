#include "TextLayout.hpp"

#include "KavelFont.hpp"
#include "KavelGraphicsContext.hpp"
#include "MessageType.hpp"
#include "StringUtils.hpp"

namespace {

int text_message_counter = 0;

// Takes the topic before main, whether or not anyone draws text.
const int text_layout_topic_at_start = TextLayoutTopic();

}  // namespace

int TextLayoutTopic() {
  // NextFreeTopicId hands TOPIC_NONE its topic first, so this is the second topic
  // whatever order the units' initialisers run in.
  static const int topic = NextFreeTopicId();
  return topic;
}

int NextTextMessageId() { return text_message_counter++; }

void GetTextAttributes(std::string text, KavelFont* font, int line_spacing, int* line_count,
                       std::vector<std::string>* lines, std::vector<int>* widths, int* max_width, int* total_height) {
  // SplitByNewLines gives one empty line for an empty text, which callers that read
  // files rely on; laid out, an empty text is no lines at all.
  if (text.empty()) {
    lines->clear();
  } else {
    *lines = SplitByNewLines(text);
  }
  *line_count = static_cast<int>(lines->size());
  if (*line_count <= 0 || !font) return;
  const int h = font->Height();
  if (widths) widths->clear();
  *max_width = 0;
  for (const std::string& line : *lines) {
    const int w = font->Width(line);
    if (widths) widths->push_back(w);
    if (w > *max_width) *max_width = w;
  }
  const int n = *line_count;
  *total_height = n * h + line_spacing * (n - 1);
}

void KavelGraphicsContext::DrawMultiLineTextString(KavelFont* font, std::string text, float x, float y, KavelColor c,
                                                   float line_spacing, int halign, int valign) {
  if (!font) return;
  const int h = font->Height();
  int line_count = 0;
  std::vector<std::string> lines;
  std::vector<int> widths;
  int max_width = 0;
  int total_height = 0;
  GetTextAttributes(text, font, static_cast<int>(line_spacing), &line_count, &lines, &widths, &max_width,
                    &total_height);
  if (valign == 1) {
    y -= total_height / 2;
  } else if (valign == 2) {
    y -= total_height;
  }
  int line_y = static_cast<int>(y);
  const int x0 = static_cast<int>(x);
  for (int i = 0; i < line_count; ++i) {
    int line_x = x0;
    if (halign == 1) {
      line_x -= widths[i] / 2;
    } else if (halign == 2) {
      line_x -= widths[i];
    }
    DrawTextString(font, lines[i], static_cast<float>(line_x), static_cast<float>(line_y), c, 0, 0);
    // The unrounded spacing advances the lines; only the total height counts it whole.
    line_y = static_cast<int>(h + line_spacing + line_y);
  }
}

void KavelGraphicsContext::DrawGuiTextString(KavelFont* font, std::string text, float x, float y, KavelColor c,
                                             int halign, int valign) {
  if (!font) return;
  const std::string caption = RemoveMnemonics(text);
  const std::string underline = MnemonicUnderlineMask(text);
  const int offset = font->Height() / 10;
  DrawTextString(font, caption, x, y, c, halign, valign);
  DrawTextString(font, underline, x, y + offset, c, halign, valign);
}
