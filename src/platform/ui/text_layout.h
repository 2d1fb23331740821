#pragma once
// Breaks styled runs into lines that fit a width: the same breaking for the layout of
// the interface (how tall a label must be) and for the renderer that draws it.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/rich_text.h"

namespace zv::ui {

struct TextPiece {
  std::string text;
  TextStyle style;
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
using MeasureFn = std::function<float(std::string_view text, const TextStyle& style)>;

// Width of text in one style at `fontSize`, all in canvas units. The client provides one
// from its fonts; without a window the estimate below stands in.
using TextMeasure = std::function<float(std::string_view text, const TextStyle& style, float fontSize)>;
// An estimate from average advances of a sans-serif face (a little generous, so that a
// headless layout never gives a label less room than the drawn text takes).
float EstimateTextWidth(std::string_view text, const TextStyle& style, float fontSize);

// maxWidth <= 0 or wrap false: lines break only at '\n'. A word longer than the width
// gets a line of its own and overflows it.
std::vector<TextLine> LayoutText(const std::vector<TextRun>& runs, float maxWidth, bool wrap, const MeasureFn& measure);

// Line and x of the caret before character `index` (clamped to the text).
struct CaretSpot {
  int line = 0;
  float x = 0.f;
};
CaretSpot LocateCaret(const std::vector<TextLine>& lines, int index, const MeasureFn& measure);

// The size of a block of styled text: its widest line and its lines' height.
struct TextExtent {
  float width = 0.f;
  float height = 0.f;
  int lines = 0;
};
TextExtent MeasureBlock(const std::vector<TextRun>& runs, float fontSize, float lineSpacing, float maxWidth, bool wrap,
                        const TextMeasure& measure);

}  // namespace zv::ui
