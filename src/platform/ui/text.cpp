#include "platform/ui/text.h"

namespace zv::ui {

std::vector<TextRun> Text::Runs() const {
  if (richText) return ParseRichText(text, baseStyle());
  if (text.empty()) return {};
  return {TextRun{text, baseStyle()}};
}

}  // namespace zv::ui
