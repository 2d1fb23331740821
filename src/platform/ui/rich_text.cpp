/*
 * Splits marked-up text into runs of one style in a single scan from left to right. ReadTag
 * recognises a tag, ParseRichText applies it to three counters and a stack of colours, and
 * RunBuilder collects text in the style then in force. A tag that is unknown, malformed or closes
 * nothing stays in the output as ordinary text, and one left open lasts to the end.
 */
#include "platform/ui/rich_text.h"

#include <cctype>
#include <optional>

namespace zv::ui {
namespace {

enum class TagKind { Color, Bold, Italic, Strike };

struct Tag {
  TagKind kind;
  bool closing = false;
  Color color;  // for an opening colour tag
};

// Only `a` is folded, so `lower` has to be lower case already.
bool EqualsLower(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters because tolower is undefined for negative char values, which bytes beyond
    // ASCII can be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != lower[i]) return false;
  }
  return true;
}

// `body` is what stands between '<' and '>'.
std::optional<Tag> ReadTag(std::string_view body) {
  bool closing = !body.empty() && body.front() == '/';
  if (closing) body.remove_prefix(1);
  struct Simple {
    std::string_view name;
    TagKind kind;
  };
  for (Simple s : {Simple{"b", TagKind::Bold}, Simple{"i", TagKind::Italic}, Simple{"s", TagKind::Strike},
                   Simple{"color", TagKind::Color}}) {
    // A bare "color" counts only as a closing tag; an opening one needs a value and is read below.
    if (EqualsLower(body, s.name) && (closing || s.kind != TagKind::Color)) return Tag{s.kind, closing, {}};
  }
  if (closing || body.size() < 6 || !EqualsLower(body.substr(0, 6), "color=")) return std::nullopt;
  std::string_view value = body.substr(6);
  // The length test stops a lone quote from being taken as both the opening and the closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  auto c = ParseHtmlColor(value);
  if (!c) return std::nullopt;
  return Tag{TagKind::Color, false, *c};
}

class RunBuilder {
 public:
  explicit RunBuilder(std::vector<TextRun>& out) : out_(out) {}
  void Add(std::string_view text, const TextStyle& style) {
    if (text.empty()) return;
    // Merging equal neighbours rejoins text that the scan cut up: "a<b" arrives in three pieces
    // and leaves as one run.
    if (!out_.empty() && out_.back().style == style) {
      out_.back().text.append(text);
    } else {
      out_.push_back({std::string(text), style});
    }
  }

 private:
  std::vector<TextRun>& out_;
};

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, const TextStyle& base) {
  std::vector<TextRun> runs;
  RunBuilder builder(runs);
  std::vector<Color> colors;
  // Counters rather than flags, so nested tags work: in "<b>x<b>y</b>z</b>" the z is still bold.
  int bold = 0, italic = 0, strike = 0;
  auto style = [&] {
    TextStyle s = base;
    // The innermost open colour wins, and closing it brings back the one outside it. Each kind of
    // tag closes independently, so tags may overlap without nesting.
    if (!colors.empty()) s.color = colors.back();
    s.bold = base.bold || bold > 0;
    s.italic = base.italic || italic > 0;
    s.strikethrough = base.strikethrough || strike > 0;
    return s;
  };

  size_t i = 0;
  while (i < text.size()) {
    size_t lt = text.find('<', i);
    if (lt == std::string_view::npos) {
      builder.Add(text.substr(i), style());
      break;
    }
    builder.Add(text.substr(i, lt - i), style());
    size_t gt = text.find('>', lt + 1);
    // A '<' that starts no tag is a character like any other.
    size_t nextLt = text.find('<', lt + 1);
    // In "a < b <i>c</i>" another '<' comes before the first '>', so the first '<' is plain text
    // and the scan resumes just after it.
    if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
      builder.Add(text.substr(lt, 1), style());
      i = lt + 1;
      continue;
    }
    auto tag = ReadTag(text.substr(lt + 1, gt - lt - 1));
    bool applied = false;
    if (tag) {
      int* counter = tag->kind == TagKind::Bold ? &bold : tag->kind == TagKind::Italic ? &italic
                                                        : tag->kind == TagKind::Strike ? &strike
                                                                                       : nullptr;
      if (!tag->closing) {
        if (counter) ++*counter; else colors.push_back(tag->color);
        applied = true;
      } else if (counter && *counter > 0) {
        // Only tags opened in this text can be closed. When the base style is bold, a stray "</b>"
        // leaves it bold and is shown as text.
        --*counter;
        applied = true;
      } else if (!counter && !colors.empty()) {
        colors.pop_back();
        applied = true;
      }
    }
    if (!applied) builder.Add(text.substr(lt, gt - lt + 1), style());
    i = gt + 1;
  }
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  // Uses the same parser, so what it keeps matches what is displayed, including tags that were not
  // applied.
  for (const auto& run : ParseRichText(text, TextStyle{})) out += run.text;
  return out;
}

}  // namespace zv::ui
