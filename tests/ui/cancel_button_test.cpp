// The back key: Esc presses the topmost uncovered cancel button, as a pause button and
// the panel it opens use it.
#include <functional>

#include "ui_fixture.h"

namespace zv::ui::testing {
namespace {

class CancelTest : public UiFixture {
 protected:
  void SetUp() override {
    SetWindow(1920, 1080);
    pause = MakeButton("Pause", nullptr, {1800.f, 20.f, 100.f, 100.f});
    pause->cancel = true;
    pause->onClick.AddListener([this] { panel->SetActive(true); });
    panel = &Panel("PausePanel", nullptr, {0.f, 0.f, 1920.f, 1080.f}, Color::Bytes(0, 0, 0, 160))->gameObject();
    resume = MakeButton("Resume", panel, {800.f, 800.f, 300.f, 100.f});
    resume->cancel = true;
    resume->onClick.AddListener([this] { panel->SetActive(false); });
    panel->SetActive(false);
  }
  Button* pause = nullptr;
  Button* resume = nullptr;
  GameObject* panel = nullptr;
};

TEST_F(CancelTest, EscapeOpensThePauseAndThenClosesIt) {
  EXPECT_EQ(ui().CancelButton(), pause);
  EXPECT_TRUE(ui().KeyDown(UiKey::Escape));
  EXPECT_TRUE(panel->activeSelf());
  // the panel covers the pause button; its own button is now the way back
  EXPECT_EQ(ui().CancelButton(), resume);
  EXPECT_TRUE(ui().KeyDown(UiKey::Escape));
  EXPECT_FALSE(panel->activeSelf());
  // other keys are not the back key
  EXPECT_FALSE(ui().KeyDown(UiKey::Enter));
  EXPECT_FALSE(panel->activeSelf());
}

TEST_F(CancelTest, ACoveredOrDisabledCancelButtonIsNotPressed) {
  GameObject* results = &Panel("Results", nullptr, {0.f, 0.f, 1920.f, 1080.f})->gameObject();
  results->SetActive(false);
  struct Case {
    const char* what;
    std::function<void(bool)> apply;  // true: the state under test, false: back to normal
  };
  const Case cases[] = {
      {"covered by a panel without a cancel button", [&](bool on) { results->SetActive(on); }},
      {"not interactable", [&](bool on) { pause->SetInteractable(!on); }},
      {"hidden", [&](bool on) { pause->gameObject().SetActive(!on); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.apply(true);
    EXPECT_EQ(ui().CancelButton(), nullptr);
    EXPECT_FALSE(ui().KeyDown(UiKey::Escape));
    EXPECT_FALSE(panel->activeSelf());
    c.apply(false);
    EXPECT_EQ(ui().CancelButton(), pause);
  }
}

TEST_F(CancelTest, AFocusedFieldKeepsEscapeForItself) {
  auto* field = Widget("Field", nullptr, {100.f, 100.f, 400.f, 80.f})->AddComponent<InputField>();
  ui().SetFocus(field);
  EXPECT_TRUE(ui().KeyDown(UiKey::Escape));
  EXPECT_FALSE(panel->activeSelf()) << "Esc ends the edit, it does not pause";
}

}  // namespace
}  // namespace zv::ui::testing
