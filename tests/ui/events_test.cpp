/*
 * Drives simulated pointers through a UI scene and checks which object is hit and which callbacks
 * run. The first half queries Raycast directly while sibling order, visibility, canvas groups,
 * masks, canvas sorting and window size change between queries. The second half starts from a
 * fixture with one button and counters for its clicks, downs and ups; its tests send presses, taps
 * or drags and compare the counters or a log. State carries over within a test, so an expected
 * count includes what earlier steps of that test added, and the steps cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace zv::ui {
namespace {

using testing::UiFixture;

// Records the raw pointer events an object hears, like a press-and-hold scaler would.
class PressProbe : public Component, public PointerDownHandler, public PointerUpHandler {
 public:
  int downs = 0, ups = 0;
  // Counts without asking whether a Button on the same object is interactable, which is what lets
  // a test tell a silent button from an undelivered event.
  void OnPointerDown(const PointerEventData&) override { ++downs; }
  void OnPointerUp(const PointerEventData&) override { ++ups; }
};

class HitTest : public UiFixture {};

// A spans 100 to 300 on both axes and B spans 200 to 400, so (250, 250) lies in both and sibling
// order decides, while (150, 150) and (350, 350) each lie in just one of them.
TEST_F(HitTest, TopmostIsTheLastSiblingAndBringingToFrontChangesIt) {
  Image* a = Panel("A", nullptr, {100.f, 100.f, 200.f, 200.f});
  Image* b = Panel("B", nullptr, {200.f, 200.f, 200.f, 200.f});
  EXPECT_EQ(ui().Raycast({250.f, 250.f}), &b->gameObject());
  EXPECT_EQ(ui().Raycast({150.f, 150.f}), &a->gameObject());
  EXPECT_EQ(ui().Raycast({350.f, 350.f}), &b->gameObject());
  EXPECT_EQ(ui().Raycast({50.f, 50.f}), nullptr);
  a->transform().SetAsLastSibling();
  EXPECT_EQ(ui().Raycast({250.f, 250.f}), &a->gameObject());
  // Children draw over their parent.
  Image* child = Panel("Child", &b->gameObject(), {0.f, 0.f, 50.f, 50.f});
  // A was in front after the previous step and also covers (210, 210). B has to come forward
  // first, so that the child competes with its own parent and not with A.
  b->transform().SetAsLastSibling();
  EXPECT_EQ(ui().Raycast({210.f, 210.f}), &child->gameObject());
}

// Above and Below cover the same area, so whenever Above stops being a target the hit falls to
// Below. Each switch is turned back on before the next one is tried, which keeps every expectation
// tied to a single cause.
TEST_F(HitTest, NonTargetsHiddenObjectsAndOpenGroupsLetThePointerThrough) {
  Image* below = Panel("Below", nullptr, {0.f, 0.f, 500.f, 500.f});
  Image* above = Panel("Above", nullptr, {0.f, 0.f, 500.f, 500.f});
  Vec2 p{100.f, 100.f};
  ASSERT_EQ(ui().Raycast(p), &above->gameObject());

  above->raycastTarget = false;
  EXPECT_EQ(ui().Raycast(p), &below->gameObject());
  above->raycastTarget = true;

  above->gameObject().SetActive(false);
  EXPECT_EQ(ui().Raycast(p), &below->gameObject());
  above->gameObject().SetActive(true);

  above->SetEnabled(false);
  EXPECT_EQ(ui().Raycast(p), &below->gameObject());
  above->SetEnabled(true);

  // A group that does not block lets the pointer through its whole subtree.
  GameObject* holder = Widget("Holder", nullptr, {0.f, 0.f, 500.f, 500.f});
  // Holder was created after Above, so its subtree lies in front and InGroup takes the hit until
  // the group opens.
  Image* inGroup = Panel("InGroup", holder, {0.f, 0.f, 500.f, 500.f});
  auto* group = holder->AddComponent<CanvasGroup>();
  EXPECT_EQ(ui().Raycast(p), &inGroup->gameObject());
  group->blocksRaycasts = false;
  EXPECT_EQ(ui().Raycast(p), &above->gameObject());
  // Alpha alone does not stop hits (a faded-out panel still blocks).
  group->blocksRaycasts = true;
  // Blocking is back on at this point, so alpha is the one thing that differs from the first group
  // check.
  group->alpha = 0.f;
  EXPECT_EQ(ui().Raycast(p), &inGroup->gameObject());

  // Deactivating a parent hides the child from the pointer as well.
  holder->SetActive(false);
  EXPECT_EQ(ui().Raycast(p), &above->gameObject());
}

// Two separate rules: a mask limits where its descendants can be hit, and the canvas with the
// higher sorting order is asked first.
TEST_F(HitTest, MasksClipHitsAndCanvasesStackBySortingOrder) {
  GameObject* view = Widget("View", nullptr, {0.f, 0.f, 300.f, 300.f});
  view->AddComponent<RectMask>();
  // The row covers y from 250 to 350 but the masked view ends at 300. The point at y 260 hits the
  // row; y 320 is inside the row yet outside the mask, so nothing is hit.
  Image* row = Panel("Row", view, {0.f, 250.f, 300.f, 100.f});
  EXPECT_EQ(ui().Raycast({10.f, 260.f}), &row->gameObject());
  EXPECT_EQ(ui().Raycast({10.f, 320.f}), nullptr);

  GameObject* overlay = scene().CreateObject("Overlay");
  overlay->AddComponent<RectTransform>();
  auto* c2 = overlay->AddComponent<Canvas>();
  Image* top = Panel("Top", overlay, {0.f, 0.f, 100.f, 100.f});
  EXPECT_EQ(ui().Raycast({10.f, 10.f}), &top->gameObject());
  // A negative order moves the overlay behind the fixture's canvas. View also covers (10, 10), but
  // it is not itself a target, so the hit still reaches Top until Under is added in front of it.
  c2->sortingOrder = -1;
  EXPECT_EQ(ui().Raycast({10.f, 260.f}), &row->gameObject());
  EXPECT_EQ(ui().Raycast({10.f, 10.f}), &top->gameObject());  // nothing of the first canvas there
  Image* under = Panel("Under", nullptr, {0.f, 0.f, 100.f, 100.f});
  EXPECT_EQ(ui().Raycast({10.f, 10.f}), &under->gameObject());
}

// Raycast takes window pixels, while widgets are laid out in canvas units. At scale 0.5 the 100
// unit square in the bottom right corner covers 50 pixels, x from 910 to 960, so 955 hits and 905
// misses.
TEST_F(HitTest, WindowPixelsMapToTheScaledCanvas) {
  SetWindow(960, 540);
  EXPECT_FLOAT_EQ(ui().scaleFactor(), 0.5f);
  EXPECT_EQ(ui().canvasSize(), (Vec2{1920.f, 1080.f}));
  Image* corner = Widget("Corner", nullptr, {0.f, 0.f, 0.f, 0.f})->AddComponent<Image>();
  corner->GetComponent<RectTransform>()->Place({1.f, 1.f}, {0.f, 0.f}, {100.f, 100.f});
  // With the pivot on the widget's own bottom right corner, the whole square lies inside the
  // canvas and ends exactly at its edge.
  corner->GetComponent<RectTransform>()->pivot = {1.f, 1.f};
  EXPECT_EQ(ui().Raycast({955.f, 535.f}), &corner->gameObject());
  EXPECT_EQ(ui().Raycast({905.f, 535.f}), nullptr);
  // A wider window widens the canvas; a widget anchored to the right edge stays there.
  SetWindow(2400, 1080);
  // worldRect is in canvas units, so it must be multiplied by the scale factor before it can be
  // compared with the window width of 2400. A canvas wider than 1920 also means the scale stayed
  // below 2400 / 1920 = 1.25.
  Rect r = corner->GetComponent<RectTransform>()->worldRect();
  EXPECT_NEAR(r.xMax() * ui().scaleFactor(), 2400.f, 1e-2f);
  EXPECT_GT(ui().canvasSize().x, 1920.f);
}

class ButtonTest : public UiFixture {
 protected:
  // The button covers x 100 to 300 and y 100 to 200, so the point (150, 150) used throughout is
  // inside it. The listeners capture this and write to the counters, which start at zero for each
  // test because the fixture is built anew.
  ButtonTest() {
    button = MakeButton("Launch", nullptr, {100.f, 100.f, 200.f, 100.f});
    button->onClick.AddListener([this] { ++clicks; });
    button->onPointerDown.AddListener([this] { ++downs; });
    button->onPointerUp.AddListener([this] { ++ups; });
  }
  Button* button = nullptr;
  int clicks = 0, downs = 0, ups = 0;
};

// A click needs both halves on the button, while the up event follows the press: the object that
// was pressed hears the release even at (800, 800). A release over the button without a prior
// press gives no click.
TEST_F(ButtonTest, ClicksOnlyWhenPressedAndReleasedOverIt) {
  Tap({150.f, 150.f});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  // Released somewhere else: up, but no click.
  ui().PointerDown({150.f, 150.f});
  EXPECT_TRUE(button->isPressed());
  ui().PointerUp({800.f, 800.f});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ups, 2);
  EXPECT_FALSE(button->isPressed());
  // Pressed elsewhere and released over it: nothing.
  ui().PointerDown({800.f, 800.f});
  ui().PointerUp({150.f, 150.f});
  EXPECT_EQ(clicks, 1);
  // Two downs are the tap and the press that was released elsewhere; the press at (800, 800) added
  // none.
  EXPECT_EQ(downs, 2);
}

TEST_F(ButtonTest, ClickingAChildLabelClicksTheButton) {
  Text* label = Label("Label", &button->gameObject(), {0.f, 0.f, 200.f, 100.f}, "Go");
  // Makes the label itself the object under the pointer, so the click has to travel up to the
  // parent that handles it.
  label->raycastTarget = true;
  Tap({150.f, 150.f});
  EXPECT_EQ(clicks, 1);
}

// Interactability silences the button's own events but neither event delivery to its object nor
// hit testing. It can be lost through the button's flag or through a canvas group on an ancestor.
TEST_F(ButtonTest, NothingFiresWhileNotInteractableButOtherHandlersStillHear) {
  auto* probe = button->gameObject().AddComponent<PressProbe>();
  button->SetInteractable(false);
  Tap({150.f, 150.f});
  // Press goes through the same interactable check as a real click but sends no raw pointer
  // events, so the probe still counts one down and one up, both from the tap.
  button->Press();
  EXPECT_EQ(clicks + downs + ups, 0);
  EXPECT_EQ(probe->downs, 1);
  EXPECT_EQ(probe->ups, 1);
  // A disabled button still covers what lies below it.
  EXPECT_EQ(ui().Raycast({150.f, 150.f}), &button->gameObject());

  button->SetInteractable(true);
  auto* group = canvas()->AddComponent<CanvasGroup>();
  group->interactable = false;
  Tap({150.f, 150.f});
  EXPECT_EQ(clicks, 0);
  group->interactable = true;
  Tap({150.f, 150.f});
  button->Press();
  // One click from the tap and one from Press; the tap made while the group was off added nothing.
  EXPECT_EQ(clicks, 2);
}

// The state tint is multiplied with the image's own colour when the draw list is built, and
// img->color is left untouched. That is why the disabled alpha is 64/255 times the tint's alpha,
// and why the plain image colour comes back at the end.
TEST_F(ButtonTest, TintFollowsTheState) {
  Image* img = button->GetComponent<Image>();
  img->color = Color::Bytes(255, 255, 255, 64);  // a dimmed button, as the game dims them
  button->SetInteractable(false);
  auto items = BuildDrawList(ui()).items;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].color.a, (64.f / 255.f) * button->colors.disabledColor.a, 1e-4f);
  button->SetInteractable(true);
  ui().PointerDown({150.f, 150.f});
  items = BuildDrawList(ui()).items;
  // The image's red is full, so the product equals the pressed tint's red exactly.
  EXPECT_EQ(items[0].color.r, button->colors.pressedColor.r);
  ui().PointerUp({150.f, 150.f});
  ui().PointerMove({900.f, 900.f});  // away: neither pressed nor hovered
  items = BuildDrawList(ui()).items;
  EXPECT_EQ(items[0].color, img->color);
}

TEST_F(ButtonTest, AHandlerMayDestroyTheButton) {
  // The listener runs inside the click, so the button and the event that holds this lambda go away
  // during the call. After the first tap the button pointer must not be used; the rest of the test
  // works with coordinates.
  button->onClick.AddListener([this] { scene().DestroyImmediate(&button->gameObject()); });
  Tap({150.f, 150.f});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ui().Raycast({150.f, 150.f}), nullptr);
  Tap({150.f, 150.f});
  EXPECT_EQ(clicks, 1);
}

// Presses are kept per pointer id. The two overlap and are released in the opposite order, and
// each still completes a click on the button where it began.
TEST_F(ButtonTest, EachTouchHasItsOwnPress) {
  Button* other = MakeButton("Jump", nullptr, {600.f, 100.f, 200.f, 100.f});
  int otherClicks = 0;
  other->onClick.AddListener([&] { ++otherClicks; });
  ui().PointerDown({150.f, 150.f}, 1);
  ui().PointerDown({650.f, 150.f}, 2);
  EXPECT_TRUE(ui().PointerCaptured(1));
  ui().PointerUp({650.f, 150.f}, 2);
  ui().PointerUp({150.f, 150.f}, 1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(otherClicks, 1);
  EXPECT_FALSE(ui().PointerCaptured(1));
  // A press on nothing is not the interface's.
  EXPECT_FALSE(ui().PointerDown({1800.f, 1000.f}, 3));
  EXPECT_FALSE(ui().PointerCaptured(3));
}

TEST_F(ButtonTest, ToggleFlipsOnClickAndShowsItsMark) {
  Image* bg = Panel("Ready", nullptr, {100.f, 400.f, 100.f, 100.f});
  auto* toggle = bg->gameObject().AddComponent<Toggle>();
  Image* mark = Panel("Mark", &bg->gameObject(), {10.f, 10.f, 80.f, 80.f});
  // The mark lies over the tapped point (150, 450); with its raycast target off, the background
  // carrying the toggle is hit directly.
  mark->raycastTarget = false;
  toggle->graphic = mark;
  // Sets a known starting state, so that the first tap reports true and the second false.
  toggle->SetIsOnWithoutNotify(false);
  std::vector<bool> seen;
  toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  Tap({150.f, 450.f});
  Tap({150.f, 450.f});
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(mark->enabled());
  toggle->SetIsOn(true);
  EXPECT_TRUE(mark->enabled());
  toggle->SetInteractable(false);
  Tap({150.f, 450.f});
  EXPECT_TRUE(toggle->isOn());
}

// AddListener returns an id that removes just that listener, so the fixture's counter goes on to 2
// while extra stays at 1. RemoveAllListeners then drops the fixture's counter as well.
TEST_F(ButtonTest, EventListenersCanBeRemoved) {
  int extra = 0;
  int id = button->onClick.AddListener([&] { ++extra; });
  button->Press();
  button->onClick.RemoveListener(id);
  button->Press();
  EXPECT_EQ(extra, 1);
  EXPECT_EQ(clicks, 2);
  button->onClick.RemoveAllListeners();
  button->Press();
  EXPECT_EQ(clicks, 2);
}

TEST_F(ButtonTest, EventTriggerHearsPressesAndDrags) {
  Image* pad = Panel("Pad", nullptr, {1000.f, 500.f, 300.f, 300.f});
  auto* trigger = pad->gameObject().AddComponent<EventTrigger>();
  std::vector<std::string> log;
  trigger->pointerDown.AddListener([&](const PointerEventData&) { log.push_back("down"); });
  trigger->beginDrag.AddListener([&](const PointerEventData&) { log.push_back("begin"); });
  trigger->drag.AddListener([&](const PointerEventData&) { log.push_back("drag"); });
  trigger->endDrag.AddListener([&](const PointerEventData&) { log.push_back("end"); });
  trigger->pointerUp.AddListener([&](const PointerEventData&) { log.push_back("up"); });
  trigger->pointerClick.AddListener([&](const PointerEventData&) { log.push_back("click"); });
  // The pad spans x 1000 to 1300 and y 500 to 800, so the release is still over it. The missing
  // click is therefore due to the drag and not to where the pointer ended.
  Drag({1050.f, 550.f}, {1150.f, 550.f}, 2);
  // The drag target is the pressed object itself, so its press is not cancelled; no click after a drag.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "begin", "drag", "drag", "up", "end"}));
}

}  // namespace
}  // namespace zv::ui
