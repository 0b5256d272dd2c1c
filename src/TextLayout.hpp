#ifndef KAVEL_TEXT_LAYOUT_HPP
#define KAVEL_TEXT_LAYOUT_HPP

#include <string>
#include <vector>

class KavelFont;

// Splits a text into its lines and measures them with the font. An empty text has
// no lines: the count becomes 0 and the measures are left as they were, as they are
// without a font. widths may be null; the other outputs are required.
void GetTextAttributes(std::string text, KavelFont* font, int line_spacing, int* line_count,
                       std::vector<std::string>* lines, std::vector<int>* widths, int* max_width, int* total_height);

// The message topic of the text-layout unit, taken at start-up right after
// TOPIC_NONE's.
int TextLayoutTopic();
// The next message number of that topic, from 0.
int NextTextMessageId();

#endif
