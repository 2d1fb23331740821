// Text that fits: a wrapping label reports the height its lines need, and a column's rows
// grow to hold their text instead of keeping their template's height.
#include <functional>

#include "ui_fixture.h"

namespace zv::ui::testing {
namespace {

// Ten canvas units a character at size 20, whatever the style: easy sums.
float Mono(std::string_view s, const TextStyle&, float size) { return static_cast<float>(Utf8Length(s)) * size * 0.5f; }

TEST(TextPreferredSize, LinesTimesSizeAtTheGivenWidth) {
  struct Case {
    const char* text;
    float width;
    bool wrap;
    float spacing;
    float height;
  };
  const Case cases[] = {
      {"hello world", 200.f, true, 1.f, 20.f},        // 110 wide: one line
      {"hello world", 80.f, true, 1.f, 40.f},         // breaks after "hello"
      {"hello world", 80.f, false, 1.f, 20.f},        // no wrapping: one line, overflowing
      {"one two three four", 90.f, true, 1.5f, 90.f},  // three lines of 30
      {"a\nb\nc", 500.f, true, 1.f, 60.f},            // line breaks count
      {"", 100.f, true, 1.f, 0.f},
      {"<b>bold</b> <color=red>tags</color>", 200.f, true, 1.f, 20.f},  // tags take no room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Text t;
    t.text = c.text;
    t.fontSize = 20.f;
    t.wrap = c.wrap;
    t.lineSpacing = c.spacing;
    EXPECT_FLOAT_EQ(t.PreferredHeight(c.width, Mono), c.height);
  }
  Text t;
  t.text = "hello world";
  t.fontSize = 20.f;
  EXPECT_FLOAT_EQ(t.PreferredWidth(Mono), 110.f);
}

TEST(TextPreferredSize, TheHeadlessEstimateWrapsLongTextAndIsWiderInBold) {
  TextStyle plain, bold;
  bold.bold = true;
  float w = EstimateTextWidth("The quick brown fox", plain, 32.f);
  EXPECT_GT(w, 19 * 32.f * 0.4f);
  EXPECT_LT(w, 19 * 32.f * 0.8f);
  EXPECT_GT(EstimateTextWidth("The quick brown fox", bold, 32.f), w);
  EXPECT_FLOAT_EQ(EstimateTextWidth("abc", plain, 64.f), 2.f * EstimateTextWidth("abc", plain, 32.f));
  Text t;
  t.text = "A message long enough that a narrow chat row cannot hold it on one line";
  t.fontSize = 32.f;
  EXPECT_GE(t.PreferredHeight(300.f), 3 * 32.f);  // no measure given: the estimate
}

class RowFitTest : public UiFixture {
 protected:
  void SetUp() override {
    SetWindow(1920, 1080);
    ui().SetTextMeasure(Mono);
    list = Widget("List", nullptr, {100.f, 100.f, 400.f, 800.f});
    group = list->AddComponent<LayoutGroup>();
    group->spacing = 10.f;
  }
  // A row from a template: a 60-high panel with a label inset 10 on each side.
  GameObject* Row(const std::string& text, bool wrap = true) {
    GameObject* row = &Panel("Row", list, {0.f, 0.f, 400.f, 60.f})->gameObject();
    Text* label = Label("Label", row, {0.f, 0.f, 380.f, 40.f}, text);
    label->GetComponent<RectTransform>()->StretchToParent(10.f);
    label->fontSize = 20.f;
    label->wrap = wrap;
    return row;
  }
  Rect RectOf(GameObject* o) { return o->GetComponent<RectTransform>()->worldRect(); }

  GameObject* list = nullptr;
  LayoutGroup* group = nullptr;
};

TEST_F(RowFitTest, ARowGrowsToHoldItsWrappedLinesAndTheNextRowMovesDown) {
  GameObject* shortRow = Row("short");
  // 380 units of label hold 38 characters a line: this one needs three lines, where the
  // template's 40-unit label holds two
  GameObject* longRow = Row(std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c'));
  GameObject* after = Row("after");
  group->Rebuild();
  EXPECT_FLOAT_EQ(RectOf(shortRow).height, 60.f) << "text that fits keeps the template's height";
  EXPECT_FLOAT_EQ(RectOf(longRow).height, 60.f + 20.f);
  EXPECT_FLOAT_EQ(RectOf(after).y, RectOf(longRow).yMax() + 10.f);
  // the label inside now has the room its lines take, so nothing is drawn outside the row
  Text* label = longRow->transform().children()[0]->gameObject().GetComponent<Text>();
  ui().UpdateLayout();
  EXPECT_FLOAT_EQ(label->GetComponent<RectTransform>()->worldRect().height, label->PreferredHeight(380.f, Mono));
}

TEST_F(RowFitTest, FixedHeightsAndSingleLineLabelsAreLeftAlone) {
  GameObject* fixed = Row(std::string(100, 'x') + " y");
  fixed->AddComponent<LayoutElement>()->preferredHeight = 50.f;
  GameObject* single = Row(std::string(30, 'a') + " " + std::string(30, 'b'), false);
  group->Rebuild();
  EXPECT_FLOAT_EQ(RectOf(fixed).height, 50.f);
  EXPECT_FLOAT_EQ(RectOf(single).height, 60.f);
}

TEST_F(RowFitTest, AFitContentListGrowsWithItsRows) {
  group->fitContent = true;
  Row("one");
  Row(std::string(30, 'a') + " " + std::string(30, 'b') + " " + std::string(30, 'c'));
  group->Rebuild();
  EXPECT_FLOAT_EQ(RectOf(list).height, 60.f + 10.f + 80.f);
}

}  // namespace
}  // namespace zv::ui::testing
