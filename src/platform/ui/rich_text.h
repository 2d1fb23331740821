#pragma once
// Rich text: "<color=#RRGGBB>", "<color=#RRGGBBAA>", "<color=name>", "<b>", "<i>" and "<s>"
// (strike-through), each closed by its own "</...>". A tag that cannot be read, and a
// closing tag with nothing open, stay in the text as typed; an unclosed tag lasts to the end.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/color.h"

namespace zv::ui {

struct TextStyle {
  Color color = Color::White();
  bool bold = false;
  bool italic = false;
  bool strikethrough = false;
  bool operator==(const TextStyle&) const = default;
};

struct TextRun {
  std::string text;
  TextStyle style;
  bool operator==(const TextRun&) const = default;
};

// Runs in reading order; neighbours never share a style, and no run is empty.
std::vector<TextRun> ParseRichText(std::string_view text, const TextStyle& base);
// The characters a reader sees, tags removed.
std::string StripRichText(std::string_view text);

}  // namespace zv::ui
