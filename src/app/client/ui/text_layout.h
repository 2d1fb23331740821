#pragma once
// Breaks styled runs into lines that fit a width, for drawing labels.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/rich_text.h"

namespace zv::client {

struct TextPiece {
  std::string text;
  ui::TextStyle style;
  float x = 0.f;      // from the line's start
  float width = 0.f;
  int charStart = 0;  // index of its first character in the whole text
};

struct TextLine {
  std::vector<TextPiece> pieces;
  float width = 0.f;  // without trailing spaces
  int charStart = 0;
  int charEnd = 0;    // one past its last character (its line break not included)
};

// Width of a piece of text in one style at the size being laid out.
using MeasureFn = std::function<float(std::string_view text, const ui::TextStyle& style)>;

// maxWidth <= 0 or wrap false: lines break only at '\n'. A word longer than the width
// gets a line of its own and overflows it.
std::vector<TextLine> LayoutText(const std::vector<ui::TextRun>& runs, float maxWidth, bool wrap, const MeasureFn& measure);

// Line and x of the caret before character `index` (clamped to the text).
struct CaretSpot {
  int line = 0;
  float x = 0.f;
};
CaretSpot LocateCaret(const std::vector<TextLine>& lines, int index, const MeasureFn& measure);

}  // namespace zv::client
