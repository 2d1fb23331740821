/*
 * Tests the containers that place or move their children: layout groups, scroll views, page views
 * and sliders. The fixtures build one widget at known coordinates, then the tests set values or
 * send pointer input through ui() and compare world rectangles worked out by hand. Coordinates
 * grow downwards, so scrolling towards the end makes the content's y smaller. Layout has to run
 * after rows are added or changed and before rectangles are read, since positions come from that
 * pass.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace zv::ui {
namespace {

using testing::RectNear;
using testing::UiFixture;

// A scroll view like the chat list: a masked viewport with a content column that grows
// downwards as rows are added.
class ScrollTest : public UiFixture {
 protected:
  ScrollTest() {
    GameObject* view = &Panel("Messages", nullptr, {100.f, 100.f, 400.f, 300.f})->gameObject();
    view->AddComponent<RectMask>();
    scroll = view->AddComponent<ScrollRect>();
    GameObject* c = scene().CreateObject("Content", view);
    content = c->AddComponent<RectTransform>();
    // The content spans the view's width and hangs from its top edge. With the pivot at the top as
    // well, added height extends downwards and leaves the first row in place.
    content->anchorMin = {0.f, 0.f};
    content->anchorMax = {1.f, 0.f};
    content->pivot = {0.5f, 0.f};
    content->sizeDelta = {0.f, 0.f};
    column = c->AddComponent<LayoutGroup>();
    column->padding = {5.f, 5.f, 10.f, 10.f};
    column->spacing = 10.f;
    // The column sets the content's height from its rows, and that height against the 300 of the
    // view decides how far it can scroll.
    column->fitContent = true;
    scroll->content = content;
  }
  GameObject* AddRow(const std::string& name, float height = 50.f) {
    return &Panel(name, &content->gameObject(), {0.f, 0.f, 100.f, height})->gameObject();
  }
  // Rebuilds the content's layout at once, without stepping the app.
  void Layout() { ForceRebuildLayoutImmediate(*content); }

  ScrollRect* scroll = nullptr;
  RectTransform* content = nullptr;
  LayoutGroup* column = nullptr;
};

// Rows of 40, 50 and 60 with 10 between them and 10 at both ends make 190. Their width becomes 400
// - 5 - 5 = 390, whatever width AddRow gave them.
TEST_F(ScrollTest, ColumnStacksRowsAndGrowsTheContent) {
  std::vector<GameObject*> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(AddRow("Row" + std::to_string(i), 40.f + 10.f * i));
  Layout();
  EXPECT_TRUE(RectNear(content->worldRect(), {100.f, 100.f, 400.f, 10.f + 40.f + 10.f + 50.f + 10.f + 60.f + 10.f}));
  EXPECT_TRUE(RectNear(rows[0]->GetComponent<RectTransform>()->worldRect(), {105.f, 110.f, 390.f, 40.f}));
  EXPECT_TRUE(RectNear(rows[1]->GetComponent<RectTransform>()->worldRect(), {105.f, 160.f, 390.f, 50.f}));
  EXPECT_TRUE(RectNear(rows[2]->GetComponent<RectTransform>()->worldRect(), {105.f, 220.f, 390.f, 60.f}));
  // Moving a row to the top of the list re-orders the column; hidden rows take no room.
  rows[2]->transform().SetAsFirstSibling();
  // The hidden row gives up its spacing as well as its height: 60 ends at 170, the next row starts
  // at 180, and the content shrinks to 130.
  rows[1]->SetActive(false);
  Layout();
  EXPECT_TRUE(RectNear(rows[2]->GetComponent<RectTransform>()->worldRect(), {105.f, 110.f, 390.f, 60.f}));
  EXPECT_TRUE(RectNear(rows[0]->GetComponent<RectTransform>()->worldRect(), {105.f, 180.f, 390.f, 40.f}));
  EXPECT_FLOAT_EQ(content->worldRect().height, 10.f + 60.f + 10.f + 40.f + 10.f);
}

TEST_F(ScrollTest, RowSizeFromALayoutElementAndIgnoredRows) {
  GameObject* a = AddRow("A");
  // The preferred height wins over the panel's own 50, so B starts at 100 + 10 + 120 + 10 = 240.
  // The ignored row between them adds neither height nor spacing.
  a->AddComponent<LayoutElement>()->preferredHeight = 120.f;
  GameObject* skip = AddRow("Skip");
  skip->AddComponent<LayoutElement>()->ignoreLayout = true;
  GameObject* b = AddRow("B");
  Layout();
  EXPECT_FLOAT_EQ(b->GetComponent<RectTransform>()->worldRect().y, 100.f + 10.f + 120.f + 10.f);
  EXPECT_FLOAT_EQ(content->worldRect().height, 10.f + 120.f + 10.f + 50.f + 10.f);
}

TEST_F(ScrollTest, NormalisedPositionRunsFromTopToBottom) {
  for (int i = 0; i < 10; ++i) AddRow("Row" + std::to_string(i));  // 10 + 10*50 + 9*10 + 10 = 610
  Layout();
  // The figures below rest on this height: 610 of content in a view of 300 leaves 310 to scroll.
  ASSERT_FLOAT_EQ(content->worldRect().height, 610.f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);  // starts at the top
  std::vector<Vec2> changes;
  scroll->onValueChanged.AddListener([&](Vec2 v) { changes.push_back(v); });

  scroll->SetNormalizedPosition({0.f, 0.f});  // the newest line at the bottom
  // Position 0 lines up the content's bottom with the view's bottom at 400, which puts its top at
  // 100 - 310 = -210.
  EXPECT_FLOAT_EQ(content->worldRect().yMax(), 400.f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.f);
  ASSERT_EQ(changes.size(), 1u);

  scroll->SetVerticalNormalizedPosition(0.5f);
  // Half of the 310 range is 155.
  EXPECT_FLOAT_EQ(content->worldRect().y, 100.f - 155.f);
  scroll->SetVerticalNormalizedPosition(7.f);  // clamped to the top
  EXPECT_FLOAT_EQ(content->worldRect().y, 100.f);

  // A wheel step up at the top does nothing; down moves by the sensitivity.
  ui().Scroll({200.f, 200.f}, {0.f, 1.f});
  EXPECT_FLOAT_EQ(content->worldRect().y, 100.f);
  ui().Scroll({200.f, 200.f}, {0.f, -1.f});
  // The content starts at the top here, so the whole step fits into the range and is not clamped.
  EXPECT_FLOAT_EQ(content->worldRect().y, 100.f - ScrollRect::kDefaultScrollSensitivity);
  // A wheel outside the view does not scroll it.
  ui().Scroll({1500.f, 200.f}, {0.f, -1.f});
  EXPECT_FLOAT_EQ(content->worldRect().y, 100.f - ScrollRect::kDefaultScrollSensitivity);
}

TEST_F(ScrollTest, DraggingARowScrollsInsteadOfClickingIt) {
  for (int i = 0; i < 10; ++i) AddRow("Row" + std::to_string(i));
  // Row 2 starts at 100 + 10 + 2 * (50 + 10) = 230, so the drag from y 250 begins on the button.
  GameObject* row = &content->transform().GetChild(2)->gameObject();  // y 230..280
  auto* button = row->AddComponent<Button>();
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  Layout();
  // Drag the content up by 100, starting on the button: the view shows 100 further down.
  Drag({200.f, 250.f}, {200.f, 150.f}, 4);
  // Once the drag scrolls the view, the button loses its press, so the release does not count as a
  // click.
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button->isPressed());
  EXPECT_NEAR(content->worldRect().y, 0.f, 1e-3f);
  // A plain tap on the row, where it now is, still clicks it.
  EXPECT_NEAR(row->GetComponent<RectTransform>()->worldRect().y, 130.f, 1e-3f);
  // The row moved from 230 to 130 and covers 130..180, so 155 is its middle.
  Tap({200.f, 155.f});
  EXPECT_EQ(clicks, 1);
  // Far beyond the end, the content stops at the bottom.
  Drag({200.f, 390.f}, {200.f, -2000.f}, 4);
  // The pointer travels 2390 upwards, far more than the 310 range, and ends outside the view. The
  // content still follows it and stops with its bottom at 400.
  EXPECT_NEAR(content->worldRect().yMax(), 400.f, 1e-3f);
}

TEST_F(ScrollTest, ContentThatFitsStaysAtTheTopAndShrinkingContentIsPulledBack) {
  AddRow("Only");
  Layout();
  // One row makes 70 of content in a view of 300, so there is nothing to scroll. The request for
  // the bottom is ignored and the position still reads 1.
  scroll->SetNormalizedPosition({0.f, 0.f});
  EXPECT_FLOAT_EQ(content->worldRect().y, 100.f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);

  for (int i = 0; i < 10; ++i) AddRow("Row" + std::to_string(i));
  Layout();
  scroll->SetVerticalNormalizedPosition(0.f);
  // Makes sure the list really is scrolled; otherwise the last check would hold without any
  // pulling back.
  ASSERT_LT(content->worldRect().y, 100.f);
  while (content->transform().childCount() > 2) scene().DestroyImmediate(&content->transform().GetChild(2)->gameObject());
  // Two rows are left, 130 high, which fits the view again. The layout pass alone has to bring the
  // content back to the top, as no scroll call follows.
  ui().UpdateLayout();
  EXPECT_FLOAT_EQ(content->worldRect().y, 100.f);
}

TEST_F(ScrollTest, MaskedRowsOutsideTheViewAreNotHit) {
  for (int i = 0; i < 10; ++i) AddRow("Row" + std::to_string(i));
  Layout();
  GameObject* last = &content->transform().GetChild(9)->gameObject();
  Rect r = last->GetComponent<RectTransform>()->worldRect();
  // The row lies at 650, below the view's bottom edge at 400. The probe is inside the row's
  // rectangle, so only the mask can explain the miss.
  ASSERT_GT(r.y, 400.f);
  EXPECT_EQ(ui().Raycast({200.f, r.y + 5.f}), nullptr);
  scroll->SetVerticalNormalizedPosition(0.f);
  // Read again because scrolling by 310 moved the row to 340, inside the view.
  r = last->GetComponent<RectTransform>()->worldRect();
  EXPECT_EQ(ui().Raycast({200.f, r.y + 5.f}), last);
}

TEST_F(UiFixture, RowLayoutWithAlignment) {
  GameObject* bar = Widget("Bar", nullptr, {0.f, 0.f, 500.f, 100.f});
  auto* row = bar->AddComponent<LayoutGroup>();
  row->axis = LayoutAxis::Horizontal;
  row->spacing = 20.f;
  // Children keep their own heights; the column in ScrollTest, which leaves this setting alone,
  // stretches its rows across.
  row->controlChildCrossSize = false;
  row->childAlignment = TextAnchor::MiddleRight;
  Image* a = Panel("A", bar, {0.f, 0.f, 100.f, 40.f});
  Image* b = Panel("B", bar, {0.f, 0.f, 60.f, 60.f});
  ui().UpdateLayout();
  // The children take 100 + 20 + 60 = 180, so right alignment starts them at 500 - 180 = 320. Each
  // is centred by its own height: (100 - 40) / 2 = 30 and (100 - 60) / 2 = 20.
  EXPECT_TRUE(RectNear(a->GetComponent<RectTransform>()->worldRect(), {320.f, 30.f, 100.f, 40.f}));
  EXPECT_TRUE(RectNear(b->GetComponent<RectTransform>()->worldRect(), {440.f, 20.f, 60.f, 60.f}));
}

class PageTest : public UiFixture {
 protected:
  PageTest() {
    GameObject* view = Widget("Perks", nullptr, {200.f, 100.f, 600.f, 400.f});
    view->AddComponent<RectMask>();
    pager = view->AddComponent<PageView>();
    GameObject* c = scene().CreateObject("Pages", view);
    c->AddComponent<RectTransform>();
    pager->content = c->GetComponent<RectTransform>();
    // The 10 by 10 size is a placeholder: the pager resizes its pages to the view, 600 wide.
    for (int i = 0; i < 3; ++i) pages.push_back(Panel("Page" + std::to_string(i), c, {0.f, 0.f, 10.f, 10.f}));
    pager->onPageChange.AddListener([this](int p) { changes.push_back(p); });
    ui().UpdateLayout();
  }
  // Steps the pager by hand for at most 200 frames, about 3.3 seconds, so a glide that never ends
  // fails a check instead of hanging the test.
  void Settle() {
    for (int i = 0; i < 200 && pager->moving(); ++i) pager->Step(1.f / 60.f);
  }
  float PageX(int i) { return pages[i]->GetComponent<RectTransform>()->worldRect().x; }

  PageView* pager = nullptr;
  std::vector<Image*> pages;
  std::vector<int> changes;
};

TEST_F(PageTest, PagesSitSideBySideAndGlideToTheChosenOne) {
  EXPECT_EQ(pager->pageCount(), 3);
  EXPECT_EQ(pager->CurrentPage(), 0);
  EXPECT_FLOAT_EQ(PageX(0), 200.f);
  EXPECT_FLOAT_EQ(PageX(1), 800.f);
  EXPECT_FLOAT_EQ(pages[1]->GetComponent<RectTransform>()->worldRect().width, 600.f);

  pager->GoToScreen(1);
  // The current page and the event change as soon as the glide is requested, while the pages
  // themselves still have to move.
  EXPECT_EQ(pager->CurrentPage(), 1);
  EXPECT_EQ(changes, (std::vector<int>{1}));
  pager->Step(1.f / 60.f);
  EXPECT_GT(pager->scrollPosition(), 0.f);
  EXPECT_LT(pager->scrollPosition(), 1.f);
  Settle();
  EXPECT_FALSE(pager->moving());
  EXPECT_FLOAT_EQ(PageX(1), 200.f);

  pager->NextScreen();
  pager->NextScreen();  // already the last page
  Settle();
  EXPECT_EQ(pager->CurrentPage(), 2);
  // The second NextScreen had no page to go to and sent no event.
  EXPECT_EQ(changes, (std::vector<int>{1, 2}));
  // A page below the range becomes page 0. The second argument skips the glide, which is why the
  // position is right without Settle.
  pager->GoToScreen(-4, true);
  EXPECT_EQ(pager->CurrentPage(), 0);
  EXPECT_FLOAT_EQ(PageX(0), 200.f);
}

TEST_F(PageTest, SwipesTurnPagesAndShortDragsSnapBack) {
  Drag({700.f, 300.f}, {400.f, 300.f});  // half a page to the left: next page
  EXPECT_EQ(pager->CurrentPage(), 1);
  Settle();
  EXPECT_FLOAT_EQ(PageX(1), 200.f);
  // 40 of 600 is about a fifteenth of a page, so the pages glide back to where they were.
  Drag({400.f, 300.f}, {440.f, 300.f});  // too short
  EXPECT_EQ(pager->CurrentPage(), 1);
  Settle();
  EXPECT_FLOAT_EQ(PageX(1), 200.f);
  Drag({300.f, 300.f}, {700.f, 300.f});  // back
  EXPECT_EQ(pager->CurrentPage(), 0);
  // Dragging past the first page stays on it.
  Drag({300.f, 300.f}, {780.f, 300.f});
  Settle();
  EXPECT_EQ(pager->CurrentPage(), 0);
  EXPECT_FLOAT_EQ(PageX(0), 200.f);
}

TEST_F(PageTest, UpdateGlidesOnTheAppClock) {
  pager->GoToScreen(2);
  // Nothing calls Step on the pager here; the app's own 60 frames have to move it across two
  // pages.
  app_.Advance(2.0, 1.0 / 30.0);
  EXPECT_FALSE(pager->moving());
  EXPECT_FLOAT_EQ(PageX(2), 200.f);
}

class SliderTest : public UiFixture {
 protected:
  SliderTest() {
    Image* bg = Panel("Rank", nullptr, {100.f, 100.f, 1000.f, 40.f});
    slider = bg->gameObject().AddComponent<Slider>();
    Image* fill = Panel("Fill", &bg->gameObject(), {0.f, 0.f, 0.f, 0.f});
    // Presses on the filled part have to reach the background, which carries the slider.
    fill->raycastTarget = false;
    auto* frt = fill->GetComponent<RectTransform>();
    // The fill starts as a strip of no width on the left edge, at full height, and the slider
    // widens it with its value.
    frt->anchorMin = {0.f, 0.f};
    frt->anchorMax = {0.f, 1.f};
    frt->sizeDelta = {0.f, 0.f};
    frt->pivot = {0.f, 0.f};
    frt->anchoredPosition = {0.f, 0.f};
    slider->fillRect = frt;
    slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
  }
  Slider* slider = nullptr;
  std::vector<float> values;
};

TEST_F(SliderTest, ValueIsClampedAndRounded) {
  struct C {
    float min, max;
    bool whole;
    float set, expected;
  };
  const C cases[] = {
      {0.f, 1.f, false, 0.25f, 0.25f}, {0.f, 1.f, false, 2.f, 1.f},      {0.f, 1.f, false, -1.f, 0.f},
      {10.f, 50.f, true, 23.6f, 24.f}, {10.f, 50.f, true, 3.f, 10.f},    {10.f, 50.f, true, 99.f, 50.f},
      {1.f, 30.f, true, 29.5f, 30.f},  {0.f, 62000.f, true, 10500.4f, 10500.f},
  };
  for (const auto& c : cases) {
    // The cases share one slider. Going from 0..1 to 10..50 puts the minimum above the maximum for
    // a moment, so the value is set only after both ends.
    slider->SetMinValue(c.min);
    slider->SetMaxValue(c.max);
    slider->SetWholeNumbers(c.whole);
    slider->SetValue(c.set);
    EXPECT_FLOAT_EQ(slider->value(), c.expected) << c.min << ".." << c.max << " set " << c.set;
  }
}

TEST_F(SliderTest, NarrowingTheRangeMovesTheValueAndNotifies) {
  slider->SetMaxValue(100.f);
  slider->SetValue(80.f);
  // Drops the events of the setup, so that just the one from narrowing the range is counted.
  values.clear();
  slider->SetMaxValue(50.f);
  EXPECT_FLOAT_EQ(slider->value(), 50.f);
  EXPECT_EQ(values, (std::vector<float>{50.f}));
  slider->SetValue(50.f);  // no change, no event
  slider->SetValueWithoutNotify(10.f);
  EXPECT_EQ(values.size(), 1u);
  // 10 in the range 0..50.
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.2f);
  slider->SetMinValue(slider->maxValue());
  // A range of zero width reads as 0 instead of dividing by zero.
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.f);
}

TEST_F(SliderTest, FillFollowsTheValueAndDraggingSetsIt) {
  slider->SetValue(0.3f);
  EXPECT_TRUE(RectNear(slider->fillRect->worldRect(), {100.f, 100.f, 300.f, 40.f}));
  Drag({200.f, 120.f}, {850.f, 125.f});
  // The value comes from the pointer's x alone: (850 - 100) / 1000 = 0.75.
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
  ui().PointerDown({2000.f, 120.f});  // outside: nothing
  ui().PointerUp({2000.f, 120.f});
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
  slider->SetInteractable(false);
  // On an interactable slider this tap would set 0.05.
  Tap({150.f, 120.f});
  EXPECT_NEAR(slider->value(), 0.75f, 1e-4f);
}

}  // namespace
}  // namespace zv::ui
