/*
 * Breaks styled runs into positioned pieces on lines, measures the resulting block and finds the
 * caret in it. Tokenize cuts the runs into words, spaces and line breaks; LayoutText places these
 * tokens one after another, and MeasureBlock and LocateCaret work from its lines. Indices count
 * characters over all runs, line breaks included, not bytes. Widths come from a measuring
 * callback, with EstimateTextWidth as the fallback in MeasureBlock.
 */
#include "platform/ui/text_layout.h"

#include <algorithm>

#include "platform/ui/text_input.h"

namespace zv::ui {
namespace {

enum class TokenKind { Word, Space, Break };

struct Token {
  TokenKind kind;
  std::string text;
  // Points into the caller's runs, which must outlive the tokens.
  const TextStyle* style;
  int charStart;
};

// "ab  c\n" gives "ab" at 0, two spaces at 2, "c" at 4 and a break at 5. The end of a run also
// ends a token, so a word styled in two parts becomes two tokens. Comparing bytes is enough, as '
// ' and '\n' never occur inside a multi-byte sequence.
std::vector<Token> Tokenize(const std::vector<TextRun>& runs) {
  std::vector<Token> out;
  int chars = 0;
  for (const auto& run : runs) {
    std::string_view s = run.text;
    size_t i = 0;
    while (i < s.size()) {
      char c = s[i];
      TokenKind kind = c == '\n' ? TokenKind::Break : c == ' ' ? TokenKind::Space : TokenKind::Word;
      size_t j = i + 1;
      if (kind != TokenKind::Break) {
        while (j < s.size() && s[j] != '\n' && (s[j] == ' ') == (kind == TokenKind::Space)) ++j;
      }
      std::string text(s.substr(i, j - i));
      // Counted before the string is moved into the token.
      int n = static_cast<int>(Utf8Length(text));
      out.push_back({kind, std::move(text), &run.style, chars});
      chars += n;
      i = j;
    }
  }
  return out;
}

}  // namespace

std::vector<TextLine> LayoutText(const std::vector<TextRun>& runs, float maxWidth, bool wrap, const MeasureFn& measure) {
  std::vector<TextLine> lines(1);
  float x = 0.f;
  auto finish = [&](int charEnd) {
    TextLine& l = lines.back();
    l.charEnd = charEnd;
    l.width = 0.f;
    for (auto& p : l.pieces) {
      bool blank = p.text.find_first_not_of(' ') == std::string::npos;
      // Blank pieces do not widen the line, but spaces before a later word do, because they are
      // part of its x.
      if (!blank) l.width = p.x + p.width;
    }
  };
  auto newLine = [&](int charStart) {
    lines.push_back({});
    lines.back().charStart = charStart;
    x = 0.f;
  };
  for (const Token& t : Tokenize(runs)) {
    int n = static_cast<int>(Utf8Length(t.text));
    if (t.kind == TokenKind::Break) {
      finish(t.charStart);
      // Skips the index of the '\n' itself, which belongs to neither line.
      newLine(t.charStart + 1);
      continue;
    }
    float w = measure(t.text, *t.style);
    // With a width of 100, a word of 60 at x = 70 moves to the next line. Testing x > 0 keeps an
    // overlong word at the start of a line from leaving an empty line behind. Spaces do not wrap;
    // they may run past the edge.
    if (t.kind == TokenKind::Word && wrap && maxWidth > 0.f && x > 0.f && x + w > maxWidth) {
      finish(t.charStart);
      newLine(t.charStart);
    }
    lines.back().pieces.push_back({t.text, *t.style, x, w, t.charStart});
    x += w;
    lines.back().charEnd = t.charStart + n;
  }
  // After a final '\n' the last line has no pieces and its charEnd is still 0, so its start is
  // used.
  finish(lines.back().pieces.empty() ? lines.back().charStart : lines.back().charEnd);
  return lines;
}

float EstimateTextWidth(std::string_view text, const TextStyle& style, float fontSize) {
  // Average advances of DejaVu Sans over English text, in ems.
  constexpr float kSpace = 0.32f, kNarrow = 0.3f, kDigit = 0.64f, kUpper = 0.72f, kLower = 0.6f, kOther = 0.64f;
  constexpr float kBoldWidening = 1.1f;
  float ems = 0.f;
  for (char32_t c : Utf8Decode(text)) {
    if (c == U' ') ems += kSpace;
    else if (c == U'i' || c == U'l' || c == U'j' || c == U'.' || c == U',' || c == U':' || c == U'\'' || c == U'!' || c == U'|') ems += kNarrow;
    else if (c >= U'0' && c <= U'9') ems += kDigit;
    else if (c >= U'A' && c <= U'Z') ems += kUpper;
    else if (c >= U'a' && c <= U'z') ems += kLower;
    else ems += kOther;
  }
  return ems * fontSize * (style.bold ? kBoldWidening : 1.f);
}

TextExtent MeasureBlock(const std::vector<TextRun>& runs, float fontSize, float lineSpacing, float maxWidth, bool wrap,
                        const TextMeasure& measure) {
  TextExtent e;
  // No usable size means a zero extent, with zero lines as well.
  if (fontSize <= 0.f) return e;
  // Binds the font size, since LayoutText measures by text and style alone.
  MeasureFn at = [&](std::string_view t, const TextStyle& s) {
    return measure ? measure(t, s, fontSize) : EstimateTextWidth(t, s, fontSize);
  };
  auto lines = LayoutText(runs, maxWidth, wrap, at);
  e.lines = static_cast<int>(lines.size());
  for (const auto& l : lines) e.width = std::max(e.width, l.width);
  // Three lines at size 32 and spacing 1 give 96.
  e.height = fontSize * lineSpacing * static_cast<float>(e.lines);
  return e;
}

CaretSpot LocateCaret(const std::vector<TextLine>& lines, int index, const MeasureFn& measure) {
  if (lines.empty()) return {};
  for (size_t li = 0; li < lines.size(); ++li) {
    const TextLine& l = lines[li];
    bool last = li + 1 == lines.size();
    // An index equal to charEnd stays on this line: in "ab\ncd" index 2 is the end of the first
    // line and index 3 starts the second.
    if (index > l.charEnd && !last) continue;
    for (const auto& p : l.pieces) {
      int n = static_cast<int>(Utf8Length(p.text));
      if (index >= p.charStart && index < p.charStart + n) {
        std::u32string chars = Utf8Decode(p.text);
        std::string prefix;
        // Cut by character and encoded again, because a byte cut could split a sequence.
        for (int k = 0; k < index - p.charStart; ++k) Utf8Append(prefix, chars[k]);
        return {static_cast<int>(li), p.x + measure(prefix, p.style)};
      }
    }
    // Unlike the line's width, this counts trailing spaces, so the caret moves as they are typed.
    float end = l.pieces.empty() ? 0.f : l.pieces.back().x + l.pieces.back().width;
    return {static_cast<int>(li), end};
  }
  return {};
}

}  // namespace zv::ui
