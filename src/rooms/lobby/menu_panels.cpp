#include "rooms/lobby/menu_panels.h"

#include <string>

#include "match/scene_kit.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/lobby/lobby_rows.h"
#include "rooms/notification.h"

namespace zv::game {

namespace {

using ui::Color;
const Color kPanel = Color::Bytes(14, 24, 44, 255);
const Color kRow = Color::Bytes(26, 40, 66, 255);
const Color kButton = Color::Bytes(215, 96, 11);
const Color kButtonDark = Color::Bytes(60, 80, 120);
const Color kField = Color::Bytes(240, 244, 250);
// Alpha 170 of 255 leaves the screen behind about one third visible, which suits overlays.
const Color kShade = Color::Bytes(0, 0, 0, 170);
// Anchors are fractions of the parent with y growing downwards. Offsets from the bottom or right
// edge are therefore negative to move inwards: {0, -40} from kBottom lifts a button 40 units off
// the edge.
constexpr Vec2 kTopLeft{0.f, 0.f}, kTop{0.5f, 0.f}, kCentre{0.5f, 0.5f}, kLeft{0.f, 0.5f}, kRight{1.f, 0.5f},
    kBottom{0.5f, 1.f};
// Lobby row height: eight rows and the header fit the list.
constexpr float kRowHeight = 64.f;
// The size the content library draws character portraits at.
constexpr float kPortraitPixels = 128.f;

// The label is a centred child as large as the button. The Button component is returned so that
// callers can chain onClick; those that need the object itself take gameObject() from it.
ui::Button* MakeButton(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                       const std::string& text, const Color& color = kButton, float fontSize = 34.f) {
  GameObject* go = kit::Panel(s, name, parent, anchor, pos, size, color);
  auto* button = go->AddComponent<ui::Button>();
  kit::Label(s, "Label", go, kCentre, {0.f, 0.f}, size, text, fontSize)->fontStyle = ui::font_style::kBold;
  return button;
}

// Typed text and hint are two labels over the same rectangle, inset 16 units on both sides: a
// field 660 wide gives them 628. Only their colours differ, dark for text and grey for the hint.
ui::InputField* MakeField(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                          const std::string& hint, bool password = false) {
  GameObject* go = kit::Panel(s, name, parent, anchor, pos, size, kField);
  auto* field = go->AddComponent<ui::InputField>();
  ui::Text* text = kit::Label(s, "Text", go, kLeft, {16.f, 0.f}, {size.x - 32.f, size.y}, "", 32.f,
                              ui::TextAnchor::MiddleLeft, Color::Bytes(20, 30, 50));
  ui::Text* ph = kit::Label(s, "Placeholder", go, kLeft, {16.f, 0.f}, {size.x - 32.f, size.y}, hint, 32.f,
                            ui::TextAnchor::MiddleLeft, Color::Bytes(120, 130, 150));
  field->textComponent.Reset(text);
  field->placeholder.Reset(ph);
  if (password) field->SetContentType(ui::ContentType::Password);
  // The refresh comes last, when both labels and the password content type are in place, so the
  // first drawing already uses them.
  field->ForceLabelUpdate();
  return field;
}

// The 1920 x 1080 size is only a start; stretching makes the panel follow its parent. The screen
// is returned still active, so a builder that wants it hidden must switch it off itself.
GameObject* Screen(Scene& s, const std::string& name, GameObject& parent, const Color& color) {
  GameObject* go = kit::Panel(s, name, &parent, kCentre, {0.f, 0.f}, {1920.f, 1080.f}, color);
  go->GetComponent<ui::RectTransform>()->StretchToParent();
  return go;
}

// A vertical list that grows with its rows inside a scrolling window.
GameObject* ScrollList(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                       float spacing) {
  // The clear panel is the fixed window and serves as the viewport, while the separate Content
  // object holds the rows.
  GameObject* view = kit::Panel(s, name, parent, anchor, pos, size, Color::Clear());
  auto* scroll = view->AddComponent<ui::ScrollRect>();
  GameObject* content = s.CreateObject("Content", view);
  // The width is fixed and the height begins at zero: fitContent lets the layout group set it from
  // the rows.
  auto* rect = kit::Rect(*content, kTopLeft, {0.f, 0.f}, {size.x, 0.f});
  auto* rows = content->AddComponent<ui::LayoutGroup>();
  rows->spacing = spacing;
  rows->fitContent = true;
  scroll->content.Reset(rect);
  scroll->viewport.Reset(view->GetComponent<ui::RectTransform>());
  // The window is returned, not its content. OnLobbyMessage and RefreshRoomRows go through the
  // ScrollRect to find the content and put their rows there.
  return view;
}

// The columns start at 80, 520, 650 and 790, the same offsets as the header labels in
// BuildLobbyScreen. Both are 1000 wide and start at x 60, so moving a column means changing both
// places.
void BuildPlayerRow(GameObject& root) {
  Scene& s = root.scene();
  kit::Rect(root, kTopLeft, {0.f, 0.f}, {1000.f, kRowHeight});
  root.AddComponent<ui::Image>()->color = kRow;
  auto* row = root.AddComponent<PlayerListItem>();
  GameObject* pic = kit::Panel(s, "Character", &root, kLeft, {10.f, 0.f}, {52.f, 52.f}, Color::White());
  row->characterImage.Reset(pic->GetComponent<ui::Image>());
  row->playerNameText.Reset(kit::Label(s, "Name", &root, kLeft, {80.f, 0.f}, {420.f, kRowHeight}, "", 34.f,
                                       ui::TextAnchor::MiddleLeft));
  row->playerRankText.Reset(kit::Label(s, "Rank", &root, kLeft, {520.f, 0.f}, {120.f, kRowHeight}, "0", 30.f));
  row->characterLevelText.Reset(kit::Label(s, "Level", &root, kLeft, {650.f, 0.f}, {120.f, kRowHeight}, "1", 30.f));
  // The dot is red until ShowRowPing colours it. A row whose player has published no ping yet
  // keeps this red and an empty number.
  GameObject* dot = kit::Panel(s, "PingDot", &root, kLeft, {790.f, 0.f}, {18.f, 18.f}, Color::Bytes(255, 0, 0));
  row->pingImage.Reset(dot->GetComponent<ui::Image>());
  row->playerPingText.Reset(kit::Label(s, "Ping", &root, kLeft, {815.f, 0.f}, {100.f, kRowHeight}, "", 30.f));
  // SetReady switches this whole object, so the "OK" label has to be its child to appear and
  // vanish with it.
  GameObject* ready = kit::Panel(s, "Ready", &root, kRight, {-20.f, 0.f}, {44.f, 44.f}, Color::Bytes(60, 220, 90));
  kit::Label(s, "Mark", ready, kCentre, {0.f, 0.f}, {44.f, 44.f}, "OK", 22.f)->fontStyle = ui::font_style::kBold;
  row->readyImage.Reset(ready->GetComponent<ui::Image>());
}

void BuildRoomRow(GameObject& root) {
  Scene& s = root.scene();
  kit::Rect(root, kTopLeft, {0.f, 0.f}, {1100.f, 70.f});
  // RefreshRoomRows finds this image on the row's root and gives every second row a tint, so the
  // image must stay on the root even though it starts clear.
  root.AddComponent<ui::Image>()->color = Color::Clear();
  auto* row = root.AddComponent<RoomListItem>();
  auto* join = root.AddComponent<ui::Button>();
  // The row and the button sit on the same object, so the captured pointer lasts as long as the
  // listener. The name and password are read at the click, which picks up the values of the latest
  // refresh.
  join->onClick.AddListener([row] { row->JoinRoom(); });
  row->lockImage.Reset(kit::Panel(s, "Lock", &root, kLeft, {16.f, 0.f}, {40.f, 40.f}, Color::Bytes(230, 70, 60)));
  kit::Label(s, "Mark", row->lockImage.get(), kCentre, {0.f, 0.f}, {40.f, 40.f}, "L", 26.f);
  // The two marks share one spot; RefreshRoomRows shows one and hides the other.
  row->unlockImage.Reset(kit::Panel(s, "Unlock", &root, kLeft, {16.f, 0.f}, {40.f, 40.f}, Color::Bytes(60, 200, 90)));
  kit::Label(s, "Mark", row->unlockImage.get(), kCentre, {0.f, 0.f}, {40.f, 40.f}, "O", 26.f);
  row->roomNameText.Reset(kit::Label(s, "Name", &root, kLeft, {80.f, 0.f}, {600.f, 70.f}, "", 34.f,
                                     ui::TextAnchor::MiddleLeft));
  row->playersCountText.Reset(kit::Label(s, "Players", &root, kLeft, {700.f, 0.f}, {200.f, 70.f}, "", 32.f));
  row->pingText.Reset(kit::Label(s, "Ping", &root, kLeft, {920.f, 0.f}, {160.f, 70.f}, "", 32.f));
}

// The label is a child, which works because OnLobbyMessage searches the children for its Text.
void BuildChatLine(GameObject& root) {
  kit::Rect(root, kTopLeft, {0.f, 0.f}, {800.f, 40.f});
  kit::Label(root.scene(), "Text", &root, kLeft, {0.f, 0.f}, {800.f, 40.f}, "", 28.f, ui::TextAnchor::MiddleLeft);
}

// Anchored to the bottom edge and raised 140 units, with a label 20 units narrower than the strip.
void BuildNotification(GameObject& root) {
  kit::Rect(root, kBottom, {0.f, -140.f}, {900.f, 90.f});
  root.AddComponent<ui::Image>()->color = Color::Bytes(20, 20, 20, 220);
  kit::Label(root.scene(), "Text", &root, kCentre, {0.f, 0.f}, {880.f, 90.f}, "", 32.f);
}

}  // namespace

// The first three names are repeated as plain strings where the panel builders fill in the
// manager's template fields, so a rename has to be made on both sides.
void RegisterMenuTemplates(App& app) {
  app.RegisterTemplate("PlayerRow", BuildPlayerRow);
  app.RegisterTemplate("RoomRow", BuildRoomRow);
  app.RegisterTemplate("ChatLine", BuildChatLine);
  app.RegisterTemplate(kNotificationTemplate, BuildNotification);
}

// Builds the quick match panel and, over it, the overlay shown during a search. Both are left
// active here; switching them is up to whoever holds the references.
void BuildMatchMakingPanel(GameObject& parent, ConnectionManager& cm) {
  Scene& s = parent.scene();
  GameObject* panel = kit::Panel(s, "MatchMakingPanel", &parent, kCentre, {0.f, 0.f}, {1100.f, 640.f}, kPanel);
  cm.matchMakingPanel.Reset(panel);
  kit::Label(s, "Title", panel, kTop, {0.f, 30.f}, {1000.f, 80.f}, "Quick Match", 56.f)->fontStyle =
      ui::font_style::kBold;
  const char* names[] = {"Duo", "Trio", "Squad"};
  const char* sizes[] = {"2 vs 2", "3 vs 3", "4 vs 4"};
  // The index picks the name and the size text and is also the argument to Host, so the order of
  // both tables must agree with what Host expects.
  for (int i = 0; i < 3; ++i) {
    // The centres fall at -340, 0 and 340; with buttons 300 wide that leaves gaps of 40.
    const float x = -340.f + 340.f * static_cast<float>(i);
    ui::Button* b = MakeButton(s, names[i], panel, kCentre, {x, -20.f}, {300.f, 200.f}, names[i], kButton, 48.f);
    kit::Label(s, "Size", &b->gameObject(), kBottom, {0.f, -10.f}, {300.f, 50.f}, sizes[i], 28.f);
    ConnectionManager* m = &cm;
    // The index is captured by value, so each button keeps its own number after the loop has moved
    // on.
    b->onClick.AddListener([m, i] { m->Host(i); });
  }
  ui::Button* close = MakeButton(s, "Close", panel, kBottom, {0.f, -40.f}, {260.f, 80.f}, "Close", kButtonDark);
  ConnectionManager* m = &cm;
  close->onClick.AddListener([m] { m->MatchMaking(false); });
  // The overlay has the panel's size and centre and is created after the mode buttons and Close,
  // so it lies over them and offers Cancel as its own button.
  GameObject* loading = kit::Panel(s, "MatchMakingLoading", panel, kCentre, {0.f, 0.f}, {1100.f, 640.f}, kShade);
  kit::Label(s, "Text", loading, kCentre, {0.f, -60.f}, {1000.f, 80.f}, "Searching for a room...", 44.f);
  ui::Button* cancel = MakeButton(s, "Cancel", loading, kCentre, {0.f, 80.f}, {300.f, 90.f}, "Cancel", kButtonDark);
  cancel->onClick.AddListener([m] { m->CancelMatchMaking(); });
  cm.matchMakingLoading.Reset(loading);
}

void BuildCustomPanel(GameObject& parent, ConnectionManager& cm) {
  Scene& s = parent.scene();
  ConnectionManager* m = &cm;
  GameObject* panel = kit::Panel(s, "CustomPanel", &parent, kCentre, {0.f, 0.f}, {1100.f, 760.f}, kPanel);
  cm.customPanel.Reset(panel);
  kit::Label(s, "Title", panel, kTop, {0.f, 30.f}, {1000.f, 80.f}, "Custom Room", 56.f)->fontStyle =
      ui::font_style::kBold;
  kit::Label(s, "NameLabel", panel, kTopLeft, {60.f, 140.f}, {300.f, 70.f}, "Room name", 34.f, ui::TextAnchor::MiddleLeft);
  cm.roomNameInputField.Reset(MakeField(s, "RoomName", panel, kTopLeft, {380.f, 140.f}, {660.f, 70.f}, "your name"));
  kit::Label(s, "PasswordLabel", panel, kTopLeft, {60.f, 240.f}, {300.f, 70.f}, "Password", 34.f,
             ui::TextAnchor::MiddleLeft);
  // The hint agrees with CheckMaxPlayers, which adds bots only when the room's password property
  // is present and empty.
  cm.roomPasswordInputField.Reset(
      MakeField(s, "RoomPassword", panel, kTopLeft, {380.f, 240.f}, {660.f, 70.f}, "none: bots may join", true));
  // Builds one line with a value between two arrows and stores the value label in `out`. The parts
  // run from 380 to 460, 470 to 950 and 960 to 1040, which ends level with the text fields above
  // (380 + 660). The captures by reference are fine because the helper is used only inside this
  // function, while the handlers passed in hold the manager pointer by value.
  auto stepper = [&](const std::string& name, float y, const std::string& label, const std::string& value,
                     Ref<ui::Text>& out, auto onPrev, auto onNext) {
    kit::Label(s, name + "Label", panel, kTopLeft, {60.f, y}, {300.f, 70.f}, label, 34.f, ui::TextAnchor::MiddleLeft);
    MakeButton(s, name + "Prev", panel, kTopLeft, {380.f, y}, {80.f, 70.f}, "<", kButtonDark)->onClick.AddListener(onPrev);
    out.Reset(kit::Label(s, name, panel, kTopLeft, {470.f, y}, {480.f, 70.f}, value, 38.f));
    MakeButton(s, name + "Next", panel, kTopLeft, {960.f, y}, {80.f, 70.f}, ">", kButtonDark)->onClick.AddListener(onNext);
  };
  // "4" and, below, "Morning" are only starting texts: nothing here sets the manager's own player
  // limit or weather, so its defaults should agree with them.
  stepper("MaxPlayers", 340.f, "Players", "4", cm.maxPlayersText, [m] { m->ChangeMaxPlayers(false); },
          [m] { m->ChangeMaxPlayers(true); });
  stepper("Weather", 440.f, "Weather", "Morning", cm.weatherText, [m] { m->ChangeWeather(false); },
          [m] { m->ChangeWeather(true); });
  ui::Button* create = MakeButton(s, "Create", panel, kBottom, {-160.f, -50.f}, {280.f, 90.f}, "Create");
  create->onClick.AddListener([m] {
    // The type is set first so that CreateRoom runs with Custom already in place, not with the
    // type of an earlier quick match.
    m->SetMatchMakingType(MatchMakingType::Custom);
    m->CreateRoom();
  });
  MakeButton(s, "Close", panel, kBottom, {160.f, -50.f}, {280.f, 90.f}, "Close", kButtonDark)
      ->onClick.AddListener([m] { m->Custom(false); });
}

// The panel is returned so that the caller can place or switch it, since the manager keeps a
// reference only to the list inside.
GameObject& BuildRoomBrowser(GameObject& parent, ConnectionManager& cm) {
  Scene& s = parent.scene();
  GameObject* panel = kit::Panel(s, "RoomBrowser", &parent, kCentre, {0.f, 0.f}, {1200.f, 760.f}, kPanel);
  kit::Label(s, "Title", panel, kTop, {0.f, 24.f}, {1100.f, 80.f}, "Rooms", 56.f)->fontStyle = ui::font_style::kBold;
  // The headings are placed on the panel, not in the list, so they add the list's offset of 50 to
  // the row columns: 80 becomes 130, 700 becomes 750 and 920 becomes 970.
  kit::Label(s, "HeadName", panel, kTopLeft, {130.f, 110.f}, {600.f, 50.f}, "Name", 30.f, ui::TextAnchor::MiddleLeft);
  kit::Label(s, "HeadPlayers", panel, kTopLeft, {750.f, 110.f}, {200.f, 50.f}, "Players", 30.f);
  kit::Label(s, "HeadPing", panel, kTopLeft, {970.f, 110.f}, {160.f, 50.f}, "Ping", 30.f);
  // With rows of 70 and gaps of 4, seven rows take 514 of the 560 units; an eighth would reach 588
  // and needs scrolling.
  cm.roomList.Reset(ScrollList(s, "RoomList", panel, kTopLeft, {50.f, 170.f}, {1100.f, 560.f}, 4.f));
  cm.roomRowTemplate = "RoomRow";
  return *panel;
}

void BuildLobbyScreen(GameObject& parent, ConnectionManager& cm) {
  Scene& s = parent.scene();
  ConnectionManager* m = &cm;
  GameObject* screen = Screen(s, "PlayerListScreen", parent, Color::Bytes(8, 14, 28, 255));
  cm.playerListScreen.Reset(screen);
  cm.roomNameText.Reset(kit::Label(s, "RoomName", screen, kTop, {0.f, 30.f}, {1800.f, 90.f}, "", 60.f));
  cm.roomNameText->fontStyle = ui::font_style::kBold;
  GameObject* head = kit::Panel(s, "Header", screen, kTopLeft, {60.f, 140.f}, {1000.f, 50.f}, Color::Clear());
  kit::Label(s, "Name", head, kLeft, {80.f, 0.f}, {420.f, 50.f}, "Player", 28.f, ui::TextAnchor::MiddleLeft);
  kit::Label(s, "Rank", head, kLeft, {520.f, 0.f}, {120.f, 50.f}, "Rank", 28.f);
  kit::Label(s, "Level", head, kLeft, {650.f, 0.f}, {120.f, 50.f}, "Level", 28.f);
  kit::Label(s, "Ping", head, kLeft, {790.f, 0.f}, {120.f, 50.f}, "Ping", 28.f);
  GameObject* list = kit::Panel(s, "PlayerList", screen, kTopLeft, {60.f, 200.f}, {1000.f, 0.f}, Color::Clear());
  auto* rows = list->AddComponent<ui::LayoutGroup>();
  rows->spacing = 8.f;
  rows->fitContent = true;
  cm.playerList.Reset(list);
  cm.playerRowTemplate = "PlayerRow";
  // One portrait per character; the name's colour tells the team.
  for (size_t i = 0; i < cm.redCharImages.size(); ++i) {
    cm.redCharImages[i] = cm.blueCharImages[i] = {"portrait/" + std::to_string(i), {kPortraitPixels, kPortraitPixels}};
  }

  cm.readyButton.Reset(&MakeButton(s, "Ready", screen, kBottom, {-560.f, -60.f}, {300.f, 100.f}, "Ready",
                                   Color::Bytes(40, 170, 70))->gameObject());
  cm.notReadyButton.Reset(&MakeButton(s, "NotReady", screen, kBottom, {-560.f, -60.f}, {300.f, 100.f}, "Not Ready",
                                      Color::Bytes(170, 60, 40))->gameObject());
  cm.readyButton->GetComponent<ui::Button>()->onClick.AddListener([m] { m->ChangeReadyStatus(); });
  cm.notReadyButton->GetComponent<ui::Button>()->onClick.AddListener([m] { m->ChangeReadyStatus(); });
  cm.readyHint.Reset(&kit::Label(s, "ReadyHint", screen, kBottom, {-560.f, -180.f}, {700.f, 60.f},
                                "Press Ready to start the match", 34.f, ui::TextAnchor::MiddleCenter,
                                Color::Bytes(255, 235, 4))
                         ->gameObject());
  cm.readyHint->SetActive(false);
  MakeButton(s, "ChangeTeam", screen, kBottom, {-220.f, -60.f}, {320.f, 100.f}, "Change Team", kButtonDark)
      ->onClick.AddListener([m] { m->ChangeTeam(); });
  MakeButton(s, "Leave", screen, kBottom, {120.f, -60.f}, {260.f, 100.f}, "Leave", kButtonDark)
      ->onClick.AddListener([m] { m->LeaveRoom(); });

  GameObject* chat = kit::Panel(s, "Chat", screen, kRight, {-60.f, -40.f}, {740.f, 700.f}, kPanel);
  cm.chatMessage.Reset(ScrollList(s, "ChatMessage", chat, kTopLeft, {20.f, 20.f}, {700.f, 560.f}, 4.f));
  cm.chatLineTemplate = "ChatLine";
  cm.chatMessageInputField.Reset(MakeField(s, "ChatInput", chat, kTopLeft, {20.f, 610.f}, {520.f, 70.f}, "Say..."));
  MakeButton(s, "Send", chat, kTopLeft, {560.f, 610.f}, {160.f, 70.f}, "Send")->onClick.AddListener([m] {
    m->SendLobbyMessage();
  });

  GameObject* unbalanced = kit::Panel(s, "TeamUnbalanced", screen, kCentre, {0.f, 0.f}, {900.f, 300.f}, kPanel);
  kit::Label(s, "Text", unbalanced, kCentre, {0.f, -40.f}, {860.f, 160.f},
             "Teams are not balanced.\nChange team to start.", 40.f);
  MakeButton(s, "Ok", unbalanced, kBottom, {0.f, -30.f}, {200.f, 80.f}, "OK")->onClick.AddListener(
      [m] { m->DismissUnbalanced(); });
  unbalanced->SetActive(false);
  cm.teamUnbalanced.Reset(unbalanced);
  GameObject* lock = Screen(s, "LockScreen", *screen, kShade);
  kit::Label(s, "Text", lock, kCentre, {0.f, -140.f}, {1000.f, 100.f}, "Starting...", 56.f);
  // The countdown reads in front of the shade, not in the dimmed chat behind it.
  cm.countdownText.Reset(kit::Label(s, "Countdown", lock, kCentre, {0.f, 20.f}, {1200.f, 200.f}, "", 150.f));
  cm.countdownText->fontStyle = ui::font_style::kBold;
  cm.lockScreen.Reset(lock);

  GameObject* prompt = Screen(s, "RoomJoinPasswordPanel", parent, kShade);
  GameObject* box = kit::Panel(s, "Box", prompt, kCentre, {0.f, 0.f}, {900.f, 420.f}, kPanel);
  cm.roomJoinRoomTitleText.Reset(kit::Label(s, "Title", box, kTop, {0.f, 24.f}, {860.f, 70.f}, "", 44.f));
  cm.roomJoinInputField.Reset(MakeField(s, "Password", box, kCentre, {0.f, -30.f}, {700.f, 70.f}, "Password", true));
  cm.wrongPassword.Reset(kit::Label(s, "WrongPassword", box, kCentre, {0.f, 50.f}, {700.f, 50.f}, "Wrong password",
                                    36.f, ui::TextAnchor::MiddleCenter, Color::Bytes(255, 120, 110, 0)));
  MakeButton(s, "Join", box, kBottom, {-150.f, -30.f}, {240.f, 80.f}, "Join")->onClick.AddListener([m] {
    m->JoinRoom();
  });
  MakeButton(s, "Close", box, kBottom, {150.f, -30.f}, {240.f, 80.f}, "Close", kButtonDark)
      ->onClick.AddListener([prompt] { prompt->SetActive(false); });
  prompt->SetActive(false);
  cm.roomJoinRoomPasswordInputPanel.Reset(prompt);
}

void BuildRegionRow(GameObject& parent, ConnectionManager& cm, Vec2 topLeft) {
  Scene& s = parent.scene();
  GameObject* row = kit::Panel(s, "RegionRow", &parent, kTopLeft, topLeft, {780.f, 80.f}, Color::Clear());
  // Object names are the service's region code names; the labels are for people.
  const char* codes[] = {"eu", "us", "asia"};
  const char* labels[] = {"Europe", "America", "Asia"};
  constexpr float kRegionStep = 200.f;
  // A light strip behind the buttons: the chosen one is a faint tint with a dark green
  // label, which needs a light ground to be read.
  kit::Panel(s, "Backing", row, kLeft, {-8.f, 0.f}, {3 * kRegionStep + 2.f, 84.f}, Color::Bytes(200, 214, 236));
  for (int i = 0; i < 3; ++i) {
    ui::Button* b = MakeButton(s, codes[i], row, kLeft, {kRegionStep * static_cast<float>(i), 0.f}, {186.f, 70.f},
                               labels[i], Color::White(), 30.f);
    // Readable on the white button before the first connection paints the row.
    if (auto* label = b->gameObject().GetComponentInChildren<ui::Text>(true)) label->color = ConnectionManager::kRegionLabel;
    ConnectionManager* m = &cm;
    b->onClick.AddListener([m, i] { m->ChangeRegion(i); });
    cm.regionButtons.emplace_back(b);
  }
  // The ping indicator beside the regions: dot and number, red to green.
  GameObject* dot = kit::Panel(s, "PingStatus", row, kLeft, {3 * kRegionStep + 10.f, 0.f}, {26.f, 26.f},
                               Color::Bytes(255, 0, 0));
  auto* ping = dot->AddComponent<PingCounter>();
  ping->pingStatusImage.Reset(dot->GetComponent<ui::Image>());
  ping->pingText.Reset(kit::Label(s, "Ping", row, kLeft, {3 * kRegionStep + 46.f, 0.f}, {130.f, 70.f}, "0", 32.f,
                                  ui::TextAnchor::MiddleLeft));
  ping->pingStatusColors = {Color::Bytes(255, 0, 0), Color::Bytes(255, 140, 0), Color::Bytes(255, 235, 4),
                            Color::Bytes(0, 255, 0)};
  // Plain buttons: the selected one is told apart by its dimmed tint and green label.
  cm.selectedRegionSprite = {};
  cm.unselectedRegionSprite = {};
}

// Three full-screen overlays, all hidden at the start. The first two get separate text references,
// so each can show its own message.
void BuildWaitingScreens(GameObject& parent, ConnectionManager& cm) {
  Scene& s = parent.scene();
  GameObject* w1 = Screen(s, "WaitingScreen", parent, kShade);
  cm.waitingScreenText.Reset(kit::Label(s, "Text", w1, kCentre, {0.f, 0.f}, {1400.f, 100.f}, "Loading...", 50.f));
  w1->SetActive(false);
  cm.waitingScreen.Reset(w1);
  GameObject* w2 = Screen(s, "WaitingScreen2", parent, kShade);
  cm.waitingScreen2Text.Reset(kit::Label(s, "Text", w2, kCentre, {0.f, 0.f}, {1400.f, 100.f}, "Loading...", 50.f));
  w2->SetActive(false);
  cm.waitingScreen2.Reset(w2);
  GameObject* net = Screen(s, "InternetErrorPanel", parent, kShade);
  kit::Label(s, "Text", net, kCentre, {0.f, 0.f}, {1400.f, 100.f}, "No internet connection", 50.f);
  net->SetActive(false);
  cm.internetErrorPanel.Reset(net);
}

// Assembles the whole menu under a new canvas. It does not register the row templates, so
// RegisterMenuTemplates has to be called separately before the lobby creates rows.
GameObject& BuildConnectionMenu(Scene& scene, ConnectionManager& cm) {
  GameObject* canvas = scene.CreateObject("Canvas");
  canvas->AddComponent<ui::Canvas>();
  kit::Rect(*canvas, kTopLeft, {0.f, 0.f}, {1920.f, 1080.f})->StretchToParent();
  GameObject* main = Screen(scene, "MainScreen", *canvas, Color::Bytes(8, 14, 28, 255));
  cm.mainScreen.Reset(main);
  // The region row and the browser hang on the main screen and vanish with it when a room is
  // joined. The other pieces hang on the canvas, so the lobby can show while the main screen is
  // off.
  BuildRegionRow(*main, cm);
  BuildRoomBrowser(*main, cm);
  BuildMatchMakingPanel(*canvas, cm);
  BuildCustomPanel(*canvas, cm);
  BuildLobbyScreen(*canvas, cm);
  BuildWaitingScreens(*canvas, cm);
  return *canvas;
}

}  // namespace zv::game
