#pragma once
// The interface uses the engine's colour type; this adds reading colours from text.
#include <optional>
#include <string_view>

#include "platform/render/color.h"

namespace zv::ui {

using Color = zv::Color;

// "#RRGGBB", "#RRGGBBAA", "#RGB", "#RGBA" or one of the usual colour names ("white",
// "red", ...). Nothing for anything else, so a caller can show the input as it came.
std::optional<Color> ParseHtmlColor(std::string_view text);

}  // namespace zv::ui
