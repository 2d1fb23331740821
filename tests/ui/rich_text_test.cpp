/*
 * Checks how marked-up text becomes runs of uniformly styled characters, and how colour strings
 * are read. A table of inputs goes through ParseRichText, and its runs are compared one by one on
 * text, colour, bold and strikethrough. Expected colours are themselves read by ParseHtmlColor, so
 * a fault there would show up in both groups; the separate colour table pins its results to plain
 * byte values.
 */
#include <gtest/gtest.h>

#include "platform/ui/rich_text.h"

namespace zv::ui {
namespace {

// Bold and strike default to false, so a table row names them only when they are set.
struct Expected {
  std::string text;
  std::string color;  // as ParseHtmlColor reads it
  bool bold = false;
  bool strike = false;
};

struct Case {
  const char* name;
  std::string input;
  std::vector<Expected> runs;
};

class RichTextTable : public ::testing::TestWithParam<Case> {};

TEST_P(RichTextTable, ParsesIntoStyledRuns) {
  const Case& c = GetParam();
  auto runs = ParseRichText(c.input, TextStyle{});
  // Fatal on purpose: the loop indexes both lists by the same i, so differing sizes must stop the
  // test here.
  ASSERT_EQ(runs.size(), c.runs.size()) << c.input;
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(runs[i].text, c.runs[i].text);
    // Dereferenced without a check, so each colour in the table must be one that ParseHtmlColor
    // accepts.
    EXPECT_EQ(runs[i].style.color, *ParseHtmlColor(c.runs[i].color));
    EXPECT_EQ(runs[i].style.bold, c.runs[i].bold);
    EXPECT_EQ(runs[i].style.strikethrough, c.runs[i].strike);
  }
}

// A closing tag ends the latest open tag of its own kind, so in the crossed case "y" loses bold
// but stays red, and a nested colour gives way to the outer one. Whatever is not a valid tag stays
// as literal text, joined to its neighbours in one run; when an opening tag is refused, its
// closing tag is text too. Tags with nothing between them give no run. The last argument turns
// each name into part of the test name, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextTable,
    ::testing::Values(
        Case{"Plain", "Goal\n+1000", {{"Goal\n+1000", "#FFFFFF"}}},
        Case{"Empty", "", {}},
        Case{"CountdownLine", "<color=#00FF00>5</color>", {{"5", "#00FF00"}}},
        Case{"ChatLine",
             "<color=#98B9DC>Ann : </color><color=#7089A8>hi</color>",
             {{"Ann : ", "#98B9DC"}, {"hi", "#7089A8"}}},
        Case{"ColourAroundBold",
             "in a <color=#D7D531><b>90° cone</b></color> within",
             {{"in a ", "#FFFFFF"}, {"90° cone", "#D7D531", true}, {" within", "#FFFFFF"}}},
        Case{"BoldAroundColour",
             "Duration :<color=#38C251><b> 5 </b></color>/",
             {{"Duration :", "#FFFFFF"}, {" 5 ", "#38C251", true}, {"/", "#FFFFFF"}}},
        Case{"AlphaColour", "<color=#FF000080>x</color>", {{"x", "#FF000080"}}},
        Case{"NamedColour",
             "<color=#FF0000>Ball\n <color=white>[12m]</color></color>",
             {{"Ball\n ", "#FF0000"}, {"[12m]", "#FFFFFF"}}},
        Case{"UpperCaseTags", "<COLOR=#ff0000><B>x</B></COLOR>", {{"x", "#FF0000", true}}},
        Case{"QuotedColour", "<color=\"#0000FF\">x</color>", {{"x", "#0000FF"}}},
        Case{"NestedColoursRestore",
             "<color=#FF0000>a<color=#00FF00>b</color>c</color>d",
             {{"a", "#FF0000"}, {"b", "#00FF00"}, {"c", "#FF0000"}, {"d", "#FFFFFF"}}},
        Case{"CrossedTagsCloseTheirOwn",
             "<b><color=#FF0000>x</b>y</color>",
             {{"x", "#FF0000", true}, {"y", "#FF0000"}}},
        Case{"StrikeThrough", "<s>gone</s> here", {{"gone", "#FFFFFF", false, true}, {" here", "#FFFFFF"}}},
        Case{"UnclosedLastsToTheEnd", "a<b>bold", {{"a", "#FFFFFF"}, {"bold", "#FFFFFF", true}}},
        Case{"StrayClosingTagIsText", "</b>x</color>", {{"</b>x</color>", "#FFFFFF"}}},
        Case{"BadColourIsText", "<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>", "#FFFFFF"}}},
        Case{"ShortHexIsAccepted", "<color=#F00>x</color>", {{"x", "#FF0000"}}},
        Case{"FiveDigitHexIsText", "<color=#12345>x", {{"<color=#12345>x", "#FFFFFF"}}},
        Case{"UnknownTagIsText", "a <size=40>b", {{"a <size=40>b", "#FFFFFF"}}},
        Case{"LessThanSignIsText", "1 <2 <b>x</b>", {{"1 <2 ", "#FFFFFF"}, {"x", "#FFFFFF", true}}},
        Case{"UnterminatedTagIsText", "x <color=#FF0000", {{"x <color=#FF0000", "#FFFFFF"}}},
        Case{"ColourTagWithoutValueIsText", "<color>x", {{"<color>x", "#FFFFFF"}}},
        Case{"TagOnlyGivesNothing", "<b></b>", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last flag of the base is strikethrough. Tags add to the base style instead of replacing it,
// so "x" is both bold and struck through, and the untagged part keeps the base colour.
TEST(RichText, BaseStyleCarriesThroughTags) {
  TextStyle base{Color::Bytes(40, 207, 255), false, false, true};
  auto runs = ParseRichText("Bob <b>x</b>", base);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].style.strikethrough);
  EXPECT_EQ(runs[0].style.color, base.color);
  EXPECT_TRUE(runs[1].style.bold);
  EXPECT_TRUE(runs[1].style.strikethrough);
}

// Stripping follows the parser's idea of a tag: the square brackets and the unopened closing tag
// remain as visible text.
TEST(RichText, StripKeepsOnlyVisibleCharacters) {
  EXPECT_EQ(StripRichText("<color=#28CFFF>Ann[TEAM] : </color>go <b>now</b> </i>"), "Ann[TEAM] : go now </i>");
}

// An empty optional means that the text must be refused.
struct ColorCase {
  std::string text;
  std::optional<std::array<int, 4>> bytes;
};

// Short forms double each digit, so F0A reads as FF, 00, AA, which is 255, 0, 170, and a fourth
// digit 8 becomes 136. Alpha is 255 when left out. Lengths of 5, 7 and 9 digits are refused, and
// names ignore case.
TEST(HtmlColor, ReadsHexAndNamesAndRefusesTheRest) {
  const ColorCase cases[] = {
      {"#FA9F20", std::array{250, 159, 32, 255}}, {"#fa9f20", std::array{250, 159, 32, 255}},
      {"#28CFFF40", std::array{40, 207, 255, 64}}, {"#F0A", std::array{255, 0, 170, 255}},
      {"#F0A8", std::array{255, 0, 170, 136}},     {"white", std::array{255, 255, 255, 255}},
      {"Red", std::array{255, 0, 0, 255}},         {"", std::nullopt},
      {"#", std::nullopt},                         {"#12345", std::nullopt},
      {"#1234567", std::nullopt},                  {"#123456789", std::nullopt},
      {"#12G456", std::nullopt},                   {"blurple", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = ParseHtmlColor(c.text);
    ASSERT_EQ(got.has_value(), c.bytes.has_value());
    // Both sides are known to agree here, so a refused colour has no bytes to compare and must not
    // be dereferenced.
    if (!got) continue;
    auto [r, g, b, a] = *c.bytes;
    EXPECT_EQ(*got, Color::Bytes(r, g, b, a));
  }
}

}  // namespace
}  // namespace zv::ui
