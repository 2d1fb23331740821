/*
 * Checks what BuildDrawList and the immediate pass hand to a renderer, without drawing anything.
 * The tests build small widget trees, take a new list after each change and look at the order,
 * colours, rectangles and text runs of its items. Items come out parent first, then children, then
 * the next sibling, and opacity and scale from the parents are already worked into them. Immediate
 * commands are a separate list, refilled by RunPass.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace zv::ui {
namespace {

using testing::RectNear;
using testing::UiFixture;

// Reads the names through the source widgets, so these must still exist when it is called.
std::vector<std::string> Names(const DrawList& list) {
  std::vector<std::string> out;
  for (const auto& it : list.items) out.push_back(it.source->gameObject().name());
  return out;
}

TEST_F(UiFixture, DrawOrderFollowsTheTreeAndSkipsHiddenWidgets) {
  Image* back = Panel("Back", nullptr, {0.f, 0.f, 100.f, 100.f});
  Panel("BackChild", &back->gameObject(), {0.f, 0.f, 10.f, 10.f});
  Image* front = Panel("Front", nullptr, {0.f, 0.f, 100.f, 100.f});
  // Three ways to be left out: an inactive object, a disabled component and a text with no
  // characters.
  Panel("Hidden", nullptr, {0.f, 0.f, 100.f, 100.f})->gameObject().SetActive(false);
  Panel("Off", nullptr, {0.f, 0.f, 100.f, 100.f})->SetEnabled(false);
  Label("Empty", nullptr, {0.f, 0.f, 100.f, 100.f}, "");
  EXPECT_EQ(Names(BuildDrawList(ui())), (std::vector<std::string>{"Back", "BackChild", "Front"}));
  back->transform().SetAsLastSibling();
  EXPECT_EQ(Names(BuildDrawList(ui())), (std::vector<std::string>{"Front", "Back", "BackChild"}));
  front->gameObject().SetActive(false);
  // Back and its child are still active, so the empty list is due to the disabled canvas alone.
  canvas()->GetComponent<Canvas>()->SetEnabled(false);
  EXPECT_TRUE(BuildDrawList(ui()).items.empty());
}

TEST_F(UiFixture, GroupAlphaMultipliesDownTheTree) {
  GameObject* outer = Widget("Outer", nullptr, {0.f, 0.f, 500.f, 500.f});
  outer->AddComponent<CanvasGroup>()->alpha = 0.5f;
  GameObject* inner = Widget("Inner", outer, {0.f, 0.f, 500.f, 500.f});
  inner->AddComponent<CanvasGroup>()->alpha = 0.5f;
  Panel("Pic", inner, {0.f, 0.f, 10.f, 10.f}, Color::Bytes(255, 0, 0, 128));
  Text* t = Label("Msg", inner, {0.f, 0.f, 300.f, 40.f}, "<color=#00FF00>a</color>b");
  t->color = Color::Bytes(0, 0, 255, 255);
  auto items = BuildDrawList(ui()).items;
  ASSERT_EQ(items.size(), 2u);
  // The two groups give 0.5 * 0.5 = 0.25, multiplied by the image's own alpha of 128 / 255.
  EXPECT_NEAR(items[0].color.a, 128.f / 255.f * 0.25f, 1e-5f);
  ASSERT_EQ(items[1].runs.size(), 2u);
  // A colour tag replaces the text's blue but does not escape the opacity of the groups.
  EXPECT_NEAR(items[1].runs[0].style.color.a, 0.25f, 1e-5f);
  EXPECT_EQ(items[1].runs[0].style.color.g, 1.f);
  EXPECT_EQ(items[1].runs[1].style.color.b, 1.f);
  // Opacity 0 (a faded chat list) draws nothing visible but keeps its items.
  outer->GetComponent<CanvasGroup>()->alpha = 0.f;
  for (const auto& it : BuildDrawList(ui()).items) EXPECT_EQ(it.color.a, 0.f);
}

TEST_F(UiFixture, FilledImagesCarryTheirVisiblePart) {
  Image* overlay = Panel("Cooldown", nullptr, {0.f, 0.f, 100.f, 100.f});
  overlay->type = ImageType::Filled;
  overlay->fillMethod = FillMethod::Radial360;
  overlay->SetFillAmount(0.f);
  // An amount of 0 leaves nothing to show, so the image gets no item at all.
  EXPECT_TRUE(BuildDrawList(ui()).items.empty());
  overlay->SetFillAmount(0.5f);
  auto items = BuildDrawList(ui()).items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].fill, FillPolygon(FillMethod::Radial360, overlay->fillOrigin, 0.5f, true));
  overlay->SetFillAmount(7.f);
  EXPECT_EQ(overlay->fillAmount(), 1.f);
  // 7 is clamped to 1, and a full image carries no polygon because its whole rectangle is drawn.
  EXPECT_TRUE(BuildDrawList(ui()).items[0].fill.empty());
  overlay->type = ImageType::Simple;
  // A simple image ignores the fill amount: 0 would have hidden it while it was filled.
  overlay->SetFillAmount(0.f);
  EXPECT_EQ(BuildDrawList(ui()).items.size(), 1u);
}

TEST_F(UiFixture, TextItemsCarryStyleScaleAndTheCaret) {
  GameObject* holder = Widget("Scaled", nullptr, {100.f, 100.f, 200.f, 100.f});
  // With the pivot at the top left, scaling keeps the corner at (100, 100) and shrinks only the
  // extent: 200 by 50 becomes 180 by 45, and the font size goes from 40 to 36.
  holder->GetComponent<RectTransform>()->pivot = {0.f, 0.f};
  holder->transform().SetLocalScale({0.9f, 0.9f, 1.f});
  Text* t = Label("Name", holder, {0.f, 0.f, 200.f, 50.f}, "Bob");
  t->fontSize = 40.f;
  t->SetStrikethrough(true);
  auto items = BuildDrawList(ui()).items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].fontSize, 36.f, 1e-4f);
  EXPECT_TRUE(RectNear(items[0].rect, {100.f, 100.f, 180.f, 45.f}));
  EXPECT_TRUE(items[0].runs[0].style.strikethrough);
  // -1 means no caret, as this text belongs to no field being edited.
  EXPECT_EQ(items[0].caret, -1);
  t->SetStrikethrough(false);
  EXPECT_FALSE(BuildDrawList(ui()).items[0].runs[0].style.strikethrough);

  Image* bg = Panel("Password", nullptr, {500.f, 500.f, 300.f, 50.f});
  auto* field = bg->gameObject().AddComponent<InputField>();
  field->textComponent = Label("PasswordText", &bg->gameObject(), {0.f, 0.f, 300.f, 50.f}, "");
  field->SetContentType(ContentType::Password);
  // The field must have the focus before the typed text and the key can reach it.
  field->ActivateInputField();
  ui().TextInput("abc");
  ui().KeyDown(UiKey::Left);
  items = BuildDrawList(ui()).items;
  ASSERT_EQ(items.size(), 3u);
  // Item 2 is the field's text, after the first label and the field's background. It shows one
  // star per character, and Left moved the caret from 3 to 2.
  EXPECT_EQ(items[2].runs[0].text, "***");
  EXPECT_EQ(items[2].caret, 2);
}

TEST_F(UiFixture, ScalingAboutThePivotScalesChildrenToo) {
  GameObject* button = Widget("Button", nullptr, {100.f, 100.f, 200.f, 100.f});  // pivot at the centre
  button->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
  // The position refers to the pivot, so with a central pivot (200, 150) keeps the button at
  // 100..300 by 100..200.
  button->GetComponent<RectTransform>()->anchoredPosition = {200.f, 150.f};
  Image* icon = Panel("Icon", button, {20.f, 20.f, 40.f, 40.f});
  button->transform().SetLocalScale({0.5f, 0.5f, 1.f});
  EXPECT_TRUE(RectNear(button->GetComponent<RectTransform>()->worldRect(), {150.f, 125.f, 100.f, 50.f}));
  // The icon's offset of 20 and size of 40 are halved too: 150 + 10 = 160 and 125 + 10 = 135, 20
  // wide.
  EXPECT_TRUE(RectNear(icon->GetComponent<RectTransform>()->worldRect(), {160.f, 135.f, 20.f, 20.f}));
  // The pointer sees the shrunk button.
  EXPECT_EQ(ui().Raycast({170.f, 140.f}), &icon->gameObject());
  // This point is inside the button's unscaled rectangle but left of its scaled edge at 150.
  EXPECT_EQ(ui().Raycast({120.f, 110.f}), nullptr);
}

// An empty component to own a callback, so a test can disable or destroy the owner.
class LabelPass : public Component {};

TEST_F(UiFixture, ImmediatePassRunsForLiveEnabledOwnersOnly) {
  auto& gui = scene().System<ImmediateGui>();
  GameObject* a = scene().CreateObject("Hud");
  auto* owner = a->AddComponent<LabelPass>();
  gui.Register(*owner, [](ImmediateGui& g) {
    g.Label({10.f, 10.f, 300.f, 60.f}, "Ball\n <color=white>[12m]</color>");
    g.DrawTextureRotated({0.f, 0.f, 30.f, 30.f}, Sprite{"arrow", {64.f, 64.f}}, 90.f, {15.f, 15.f});
  });
  gui.RunPass();
  ASSERT_EQ(gui.commands().size(), 2u);
  EXPECT_EQ(gui.commands()[0].kind, ImmediateCommand::Kind::Label);
  EXPECT_EQ(gui.commands()[1].sprite.name, "arrow");
  EXPECT_EQ(gui.commands()[1].angleDegrees, 90.f);
  gui.RunPass();
  EXPECT_EQ(gui.commands().size(), 2u);  // cleared each pass, not piled up
  owner->SetEnabled(false);
  gui.RunPass();
  EXPECT_TRUE(gui.commands().empty());
  // Enabled again first, so that the empty pass below is due to the destroyed owner and not to the
  // disabled state.
  owner->SetEnabled(true);
  scene().DestroyImmediate(a);
  gui.RunPass();
  EXPECT_TRUE(gui.commands().empty());
}

}  // namespace
}  // namespace zv::ui
