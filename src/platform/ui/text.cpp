/*
 * Turns a label's string into styled runs and measures them through MeasureBlock.
 */
#include "platform/ui/text.h"

namespace zv::ui {

std::vector<TextRun> Text::Runs() const {
  if (richText) return ParseRichText(text, baseStyle());
  if (text.empty()) return {};
  return {TextRun{text, baseStyle()}};
}

float Text::PreferredHeight(float width, const TextMeasure& measure) const {
  // Layout yields at least one line even for no runs, so without this an empty label would take a
  // line's height.
  if (text.empty()) return 0.f;
  return MeasureBlock(Runs(), fontSize, lineSpacing, width, wrap, measure).height;
}

float Text::PreferredWidth(const TextMeasure& measure) const {
  if (text.empty()) return 0.f;
  return MeasureBlock(Runs(), fontSize, lineSpacing, 0.f, false, measure).width;
}

}  // namespace zv::ui
