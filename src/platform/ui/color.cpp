/*
 * Reads a colour from text, either as hex digits after '#' or as a name from a fixed table. The
 * first character picks the route, and neither falls back to the other. Hex digits are all decoded
 * first, then their count decides whether one or two of them make a channel.
 */
#include "platform/ui/color.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace zv::ui {
namespace {

// Gives -1 for a character that is no hex digit, which ParseHtmlColor takes as a reason to reject
// the text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Names in the table must be lower case, because the lookup lowers only the input.
struct NamedColor {
  std::string_view name;
  Color color;
};

// The names rich text commonly accepts.
constexpr std::array kNamed{
    NamedColor{"aqua", Color::Bytes(0, 255, 255)},      NamedColor{"black", Color::Bytes(0, 0, 0)},
    NamedColor{"blue", Color::Bytes(0, 0, 255)},        NamedColor{"brown", Color::Bytes(165, 42, 42)},
    NamedColor{"cyan", Color::Bytes(0, 255, 255)},      NamedColor{"darkblue", Color::Bytes(0, 0, 160)},
    NamedColor{"fuchsia", Color::Bytes(255, 0, 255)},   NamedColor{"green", Color::Bytes(0, 128, 0)},
    NamedColor{"grey", Color::Bytes(128, 128, 128)},    NamedColor{"gray", Color::Bytes(128, 128, 128)},
    NamedColor{"lightblue", Color::Bytes(173, 216, 230)}, NamedColor{"lime", Color::Bytes(0, 255, 0)},
    NamedColor{"magenta", Color::Bytes(255, 0, 255)},   NamedColor{"maroon", Color::Bytes(128, 0, 0)},
    NamedColor{"navy", Color::Bytes(0, 0, 128)},        NamedColor{"olive", Color::Bytes(128, 128, 0)},
    NamedColor{"orange", Color::Bytes(255, 165, 0)},    NamedColor{"purple", Color::Bytes(128, 0, 128)},
    NamedColor{"red", Color::Bytes(255, 0, 0)},         NamedColor{"silver", Color::Bytes(192, 192, 192)},
    NamedColor{"teal", Color::Bytes(0, 128, 128)},      NamedColor{"white", Color::Bytes(255, 255, 255)},
    NamedColor{"yellow", Color::Bytes(255, 255, 0)},
};

}  // namespace

std::optional<Color> ParseHtmlColor(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() != '#') {
    for (const auto& n : kNamed) {
      // The sizes must match first, since std::equal reads as many characters from the text as the
      // name has.
      if (n.name.size() == text.size() &&
          std::equal(n.name.begin(), n.name.end(), text.begin(),
                     [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
        return n.color;
      }
    }
    return std::nullopt;
  }
  std::string_view hex = text.substr(1);
  std::array<int, 8> d{};
  for (size_t i = 0; i < hex.size(); ++i) {
    // The index test comes first, so a ninth digit is refused before it could be written past the
    // array.
    if (i >= d.size() || (d[i] = HexDigit(hex[i])) < 0) return std::nullopt;
  }
  switch (hex.size()) {
    case 3:
    case 4: {
      // A single digit counts as doubled, and 17 is 16 + 1: '8' gives 136, the same as "88".
      auto ch = [&](size_t i) { return (d[i] * 17) / 255.f; };
      return Color{ch(0), ch(1), ch(2), hex.size() == 4 ? ch(3) : 1.f};
    }
    case 6:
    case 8: {
      // Two digits make one channel: "80" gives 8 * 16 + 0 = 128, about 0.5.
      auto ch = [&](size_t i) { return (d[2 * i] * 16 + d[2 * i + 1]) / 255.f; };
      return Color{ch(0), ch(1), ch(2), hex.size() == 8 ? ch(3) : 1.f};
    }
    // A lone "#" ends here with no digits, as do counts such as 5 or 7.
    default:
      return std::nullopt;
  }
}

}  // namespace zv::ui
