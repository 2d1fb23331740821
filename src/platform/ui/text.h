#pragma once
#include <string>

#include "platform/ui/graphic.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/text_layout.h"

namespace zv::ui {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Style flags of a whole label; rich-text tags add to them.
namespace font_style {
inline constexpr int kNormal = 0, kBold = 1, kItalic = 2, kStrikethrough = 4;
}

// A text label. With richText on, the tags of rich_text.h style parts of it.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  std::string text;
  float fontSize = 32.f;  // canvas units
  int fontStyle = font_style::kNormal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool richText = true;
  bool wrap = true;  // break lines at the rectangle's width
  float lineSpacing = 1.f;

  void SetStrikethrough(bool on) {
    fontStyle = on ? (fontStyle | font_style::kStrikethrough) : (fontStyle & ~font_style::kStrikethrough);
  }
  bool strikethrough() const { return (fontStyle & font_style::kStrikethrough) != 0; }
  TextStyle baseStyle() const {
    return {color, (fontStyle & font_style::kBold) != 0, (fontStyle & font_style::kItalic) != 0, strikethrough()};
  }
  // The styled pieces to draw (the colour is the label's own, before alpha and tints).
  std::vector<TextRun> Runs() const;
  // The height its lines take when laid out `width` canvas units wide (wrapping when it
  // wraps), measured with `measure` or, without one, the headless estimate.
  float PreferredHeight(float width, const TextMeasure& measure = {}) const;
  // Its widest line, unwrapped.
  float PreferredWidth(const TextMeasure& measure = {}) const;
};

}  // namespace zv::ui
