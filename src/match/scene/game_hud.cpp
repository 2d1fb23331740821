// The match HUD on the 1920 x 1080 canvas: clock, countdown, scores, award popups, chat,
// pause menu with the player lists, waiting screen, results panel, touch controls.
#include <algorithm>

#include "content/art/art.h"
#include "frontend/settings_manager.h"
#include "frontend/touch_control_images.h"
#include "frontend/ui_manager.h"
#include "match/game_controller.h"
#include "match/scene/game_scene.h"
#include "match/match_timer.h"
#include "match/scene_kit.h"
#include "platform/core/app.h"
#include "platform/input/touch_controls.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "progression/score_manager.h"

namespace zv::game {

namespace {

// These byte values match the row colours of the in-match player list, so a team looks the same in
// both; change them together.
const ui::Color kRedUi = ui::Color::Bytes(250, 159, 32);
const ui::Color kBlueUi = ui::Color::Bytes(40, 207, 255);
// Alpha 170 of 255 lets about a third of what lies behind show through.
const ui::Color kShade = ui::Color::Bytes(10, 16, 30, 170);
// Anchors of the reference canvas (y down from the top left).
constexpr Vec2 kTop{0.5f, 0.f}, kCentre{0.5f, 0.5f}, kTopLeft{0.f, 0.f}, kTopRight{1.f, 0.f}, kLeft{0.f, 0.5f};

// Builds a coloured panel with a bold label of the same size on top, and returns the button so the
// caller can attach its own click handler.
ui::Button* MakeButton(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                       const std::string& text, const ui::Color& color, float fontSize = 36.f) {
  GameObject* go = kit::Panel(s, name, parent, anchor, pos, size, color);
  auto* button = go->AddComponent<ui::Button>();
  kit::Label(s, "Label", go, kCentre, {0.f, 0.f}, size, text, fontSize)->fontStyle = ui::font_style::kBold;
  return button;
}

// The 1920 x 1080 size is only a starting value; stretching then ties the panel to its parent's
// size.
GameObject* Stretched(Scene& s, const std::string& name, GameObject* parent, const ui::Color& color) {
  GameObject* go = kit::Panel(s, name, parent, kCentre, {0.f, 0.f}, {1920.f, 1080.f}, color);
  go->GetComponent<ui::RectTransform>()->StretchToParent();
  return go;
}

// Tints the picture of a held control: the same picture, darker.
const ui::Color kHeldTint{0.6f, 0.6f, 0.6f, 1.f};

// Control pictures are square, so one size gives both sides; blue picks the blue player's set.
ui::Sprite Picture(art::HudControl c, bool blue) {
  const float px = static_cast<float>(art::HudControlSize(c));
  return {art::HudControlName(c, blue), {px, px}};
}

ui::Image* ControlPicture(Scene& s, const std::string& name, GameObject* parent, art::HudControl c, const ui::Color& tint) {
  GameObject* go = kit::Panel(s, name, parent, kTopLeft, {0.f, 0.f}, {10.f, 10.f}, tint);
  auto* img = go->GetComponent<ui::Image>();
  img->sprite = Picture(c, false);
  // The picture is for show only and must not catch touches; input is handled by TouchControls, a
  // separate object.
  img->raycastTarget = false;
  return img;
}

// The pictures of the touch controls and the pause button in the default set, and the
// blue set the UI manager swaps in for a blue player.
void DressControls(Scene& s, GameObject* pictures, TouchControls& tc, ui::Image& pause, UIManager* skin) {
  using art::HudControl;
  auto* images = pictures->AddComponent<TouchControlImages>();
  images->controls.Reset(&tc);
  images->stickBackground.Reset(ControlPicture(s, "JoystickBG", pictures, HudControl::JoystickBackground, ui::Color::White()));
  images->stickKnob.Reset(ControlPicture(s, "JoystickKnob", pictures, HudControl::JoystickKnob, ui::Color::White()));
  images->jump.Reset(ControlPicture(s, "JumpButton", pictures, HudControl::Jump, ui::Color::White()));
  images->jumpHeld.Reset(ControlPicture(s, "JumpButtonCD", pictures, HudControl::Jump, kHeldTint));
  images->dodge.Reset(ControlPicture(s, "DodgeButton", pictures, HudControl::Dodge, ui::Color::White()));
  images->dodgeHeld.Reset(ControlPicture(s, "DodgeButtonCD", pictures, HudControl::Dodge, kHeldTint));
  // The pause button was created with the dark shade as its colour; white lets the picture show in
  // its own colours.
  pause.sprite = Picture(HudControl::Pause, false);
  pause.color = ui::Color::White();
  // Without a UI manager the default pictures are still in place; only the hand-over for the blue
  // set is skipped.
  if (!skin) return;
  // These references point to the same images that TouchControlImages holds, so a sprite swapped
  // through one is seen by the other.
  skin->jumpButton = images->jump;
  skin->jumpButtonCD = images->jumpHeld;
  skin->dodgeButton = images->dodge;
  skin->dodgeButtonCD = images->dodgeHeld;
  skin->joystickBG = images->stickBackground;
  skin->joystickKnob = images->stickKnob;
  skin->pauseButton.Reset(&pause);
  // The underscored fields hold the blue sprites themselves, while the similar names above refer
  // to live images. Chat gets a blue sprite here but no image.
  skin->_jumpButton = Picture(HudControl::Jump, true);
  skin->_dodgeButton = Picture(HudControl::Dodge, true);
  skin->_joystickBG = Picture(HudControl::JoystickBackground, true);
  skin->_joystickKnob = Picture(HudControl::JoystickKnob, true);
  skin->_pauseButton = Picture(HudControl::Pause, true);
  skin->_chatButton = Picture(HudControl::Chat, true);
}

}  // namespace

void BuildMatchHud(Scene& s, GameController& gc) {
  GameObject* canvas = s.CreateObject("HUD");
  canvas->AddComponent<ui::Canvas>();
  kit::Rect(*canvas, kTopLeft, {0.f, 0.f}, {1920.f, 1080.f})->StretchToParent();
  // First, so the controls' pictures lie under every panel.
  GameObject* pictures = s.CreateObject("ControlPictures", canvas);
  kit::Rect(*pictures, kTopLeft, {0.f, 0.f}, {1920.f, 1080.f})->StretchToParent();

  // Score bar: red left of the clock, blue right.
  GameObject* bar = kit::Panel(s, "ScoreBar", canvas, kTop, {0.f, 20.f}, {520.f, 96.f}, kShade);
  gc.redTeamScore[0].Reset(kit::Label(s, "RedScore", bar, {0.f, 0.5f}, {60.f, 0.f}, {120.f, 90.f}, "00", 64.f,
                                      ui::TextAnchor::MiddleCenter, kRedUi));
  gc.blueTeamScore[0].Reset(kit::Label(s, "BlueScore", bar, {1.f, 0.5f}, {-60.f, 0.f}, {120.f, 90.f}, "00", 64.f,
                                       ui::TextAnchor::MiddleCenter, kBlueUi));
  ui::Text* clock = kit::Label(s, "Clock", bar, kCentre, {0.f, 0.f}, {260.f, 90.f}, "05 : 00", 52.f);
  auto* timer = clock->gameObject().AddComponent<Timer>();
  timer->SetEnabled(false);  // the first "GO" starts it
  gc.timer.Reset(timer);

  gc.countDownText.Reset(kit::Label(s, "CountDown", canvas, kCentre, {0.f, -120.f}, {600.f, 260.f}, "", 220.f));
  gc.countDownText->fontStyle = ui::font_style::kBold;

  GameObject* popups = s.CreateObject("Popups", canvas);
  kit::Rect(*popups, kTop, {0.f, 200.f}, {700.f, 260.f});
  gc.mainCanvas.Reset(popups);
  for (int i = 0; i < static_cast<int>(gc.eventImages.size()); ++i) {
    gc.eventImages[static_cast<size_t>(i)] = {art::AwardPictureName(std::min(i, art::kAwardCount - 1)), {128.f, 128.f}};
  }

  GameObject* chat = kit::Panel(s, "MessagePanel", canvas, kLeft, {30.f, 60.f}, {620.f, 300.f}, ui::Color::Clear());
  auto* chatGroup = chat->AddComponent<ui::CanvasGroup>();
  chatGroup->alpha = 0.f;
  chatGroup->blocksRaycasts = false;
  auto* scroll = chat->AddComponent<ui::ScrollRect>();
  GameObject* content = s.CreateObject("Content", chat);
  auto* contentRect = kit::Rect(*content, kTopLeft, {0.f, 0.f}, {620.f, 0.f});
  auto* rows = content->AddComponent<ui::LayoutGroup>();
  rows->spacing = 6.f;
  rows->fitContent = true;
  scroll->content.Reset(contentRect);
  scroll->viewport.Reset(chat->GetComponent<ui::RectTransform>());
  gc.messagePanel.Reset(scroll);

  ui::Button* pauseButton = MakeButton(s, "PauseButton", canvas, kTopRight, {-70.f, 60.f}, {100.f, 100.f}, "", kShade, 60.f);
  pauseButton->onClick.AddListener([&gc] { gc.OpenPauseMenu(); });
  pauseButton->cancel = true;

  // The controls and the weapon panel before every panel, so the pause menu, the waiting
  // screen and the results lie over them and take the presses there.
  GameObject* controls = s.CreateObject("TouchControls", canvas);
  DressControls(s, pictures, *controls->AddComponent<TouchControls>(), *pauseButton->GetComponent<ui::Image>(),
                gc.GetComponent<UIManager>());
  GameObject* power = s.CreateObject("PowerHUD", canvas);
  kit::Rect(*power, {1.f, 1.f}, {-600.f, -140.f}, {500.f, 140.f});
  gc.powerHUD.Reset(power);

  // Pause menu: the player lists and the way out.
  GameObject* pause = Stretched(s, "PausePanel", canvas, kShade);
  GameObject* redList = kit::Panel(s, "RedTeamList", pause, kCentre, {-330.f, -40.f}, {600.f, 520.f}, ui::Color::Clear());
  GameObject* blueList = kit::Panel(s, "BlueTeamList", pause, kCentre, {330.f, -40.f}, {600.f, 520.f}, ui::Color::Clear());
  for (GameObject* list : {redList, blueList}) {
    auto* group = list->AddComponent<ui::LayoutGroup>();
    group->spacing = 8.f;
  }
  gc.redTeamList.Reset(redList);
  gc.blueTeamList.Reset(blueList);
  gc.redTeamScore[1].Reset(kit::Label(s, "RedScore", pause, kCentre, {-330.f, -360.f}, {200.f, 90.f}, "00", 72.f,
                                      ui::TextAnchor::MiddleCenter, kRedUi));
  gc.blueTeamScore[1].Reset(kit::Label(s, "BlueScore", pause, kCentre, {330.f, -360.f}, {200.f, 90.f}, "00", 72.f,
                                       ui::TextAnchor::MiddleCenter, kBlueUi));
  ui::Button* resume = MakeButton(s, "Resume", pause, kCentre, {-170.f, 380.f}, {300.f, 100.f}, "Resume", kBlueUi);
  resume->onClick.AddListener([&gc] { gc.ClosePauseMenu(); });
  resume->cancel = true;
  MakeButton(s, "Leave", pause, kCentre, {170.f, 380.f}, {300.f, 100.f}, "Leave", kRedUi)
      ->onClick.AddListener([&gc] { gc.Quit(); });
  BuildPauseSettings(s, *pause);
  pause->SetActive(false);
  gc.pausePanel.Reset(pause);

  GameObject* waiting = Stretched(s, "WaitingScreen", canvas, ui::Color::Bytes(0, 0, 0, 200));
  kit::Label(s, "Text", waiting, kCentre, {0.f, 0.f}, {900.f, 120.f}, "Please wait...", 64.f);
  waiting->SetActive(false);
  gc.waitingScreen.Reset(waiting);

  GameObject* results = Stretched(s, "FinalScorePanel", canvas, ui::Color::Bytes(8, 12, 26, 230));
  BuildResultsPanel(s, gc, canvas, results);
  GameObject* leave = &MakeButton(s, "LeaveGame", results, {0.5f, 1.f}, {0.f, -70.f}, {360.f, 100.f}, "Leave", kRedUi)
                           ->gameObject();
  leave->GetComponent<ui::Button>()->onClick.AddListener([&gc] { gc.Quit(); });
  gc.leaveGameButton.Reset(leave);
  results->SetActive(false);

  for (GameObject* o : {bar, chat, &pauseButton->gameObject(), controls, pictures, power}) {
    gc.hud.emplace_back(o);
  }
}

}  // namespace zv::game
