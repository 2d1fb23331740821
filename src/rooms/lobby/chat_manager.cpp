#include "rooms/lobby/chat_manager.h"

#include "frontend/audio_manager.h"
#include "match/game_controller.h"
#include "match/scene_kit.h"
#include "platform/core/app.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "rooms/room_link.h"
#include "rooms/utilit.h"

namespace zv::game {

const std::array<const char*, kQuickMessageCount> QuickChat::kDefaults = {
    "I Got it!", "Need Boost.", "Take the shot!", "Defending.", "Nice Shot!", "Great Pass!",
    "Thanks!",   "What a Save!", "OMG!",          "Noooo!",     "Wow!",       "Close one!",
    "$#@%!",     "No problem.",  "Whoops...",     "Sorry!"};

std::string QuickChat::Key(int index) { return "QuickChatMsg" + std::to_string(index); }

// The index is not checked here, so callers must keep it within 0 to 15; the loops and the guarded
// methods below do.
std::string QuickChat::Load(const PreferencesStore& prefs, int index) {
  return prefs.GetString(Key(index), kDefaults[static_cast<size_t>(index)]);
}

// The colour tag closes before the text, so just the name and the team mark are tinted. With nick
// "Ann", "Defending." and teamOnly set, the part after the opening tag reads "Ann[TEAM] :
// </color>Defending.".
std::string QuickChat::Line(Team team, const std::string& nick, const std::string& text, bool teamOnly) {
  if (team == Team::None) return {};
  return "<color=" + std::string(ColorHexOf(team)) + ">" + nick + (teamOnly ? "[TEAM]" : "") + " : </color>" + text;
}

// The texts are copied once, so a message edited later is not sent by this component until a new
// one starts.
void ChatManager::Start() {
  const auto& prefs = app().Service<PreferencesStore>();
  for (int i = 0; i < kQuickMessageCount; ++i) {
    messages[static_cast<size_t>(i)] = QuickChat::Load(prefs, i);
    if (ui::Text* t = msgText[static_cast<size_t>(i)].get()) t->text = messages[static_cast<size_t>(i)];
  }
}

// No controller and an unreadable team name both give Team::None, which makes the two send methods
// raise no event.
Team ChatManager::LocalTeam() const {
  GameController* gc = GameController::Instance();
  return gc ? TeamFromName(gc->team).value_or(Team::None) : Team::None;
}

void ChatManager::OpenChatPanel() {
  AudioManager::Instance().Play("PopUpOpen");
  if (GameObject* p = chatPanel.get()) p->SetActive(true);
}

void ChatManager::CloseChatPanel() {
  AudioManager::Instance().Play("PopUpClose");
  if (GameObject* p = chatPanel.get()) p->SetActive(false);
}

// An index out of range returns with the panel still open; otherwise the panel closes even when
// there is no team to send for. The audience is the team's own name for 0 to 3 and the common one
// from 4 on, so index 3 stays in the team and index 4 goes to everybody.
void ChatManager::SendQuickMessage(int i) {
  if (i < 0 || i >= kQuickMessageCount) return;
  const Team team = LocalTeam();
  if (team != Team::None) {
    const bool teamOnly = i < kTeamOnlyQuickMessages;
    const std::string audience = teamOnly ? std::string(TeamName(team)) : vocab::event::kAudienceAll;
    Utilit::RaiseEvent(Utilit::inGameMessage,
                       {wire::Value(QuickChat::Line(team, RoomLink::LocalNickName(), messages[static_cast<size_t>(i)], teamOnly)),
                        wire::Value(audience)});
  }
  CloseChatPanel();
}

// An empty field leaves the panel open. A typed line is addressed to everybody, and without a team
// it is dropped, though the field is still emptied and the panel closed.
void ChatManager::SendMessage() {
  ui::InputField* field = messageInputField.get();
  if (!field || field->text().empty()) return;
  const Team team = LocalTeam();
  if (team != Team::None) {
    Utilit::RaiseEvent(Utilit::inGameMessage,
                       {wire::Value(QuickChat::Line(team, RoomLink::LocalNickName(), field->text(), false)),
                        wire::Value(std::string(vocab::event::kAudienceAll))});
  }
  field->SetText("");
  CloseChatPanel();
}

namespace {
constexpr Vec2 kTopLeft{0.f, 0.f}, kCentre{0.5f, 0.5f}, kRight{1.f, 0.5f};
const ui::Color kPanel = ui::Color::Bytes(14, 24, 44, 240);
const ui::Color kButton = ui::Color::Bytes(60, 80, 120);

// The label is attached before ForceLabelUpdate so that the update has a target. It is inset by 12
// on both sides: a field 620 wide gets a label 596 wide.
ui::InputField* Field(Scene& s, const std::string& name, GameObject* parent, Vec2 pos, Vec2 size) {
  GameObject* go = kit::Panel(s, name, parent, kTopLeft, pos, size, ui::Color::Bytes(240, 244, 250));
  auto* field = go->AddComponent<ui::InputField>();
  field->textComponent.Reset(kit::Label(s, "Text", go, {0.f, 0.5f}, {12.f, 0.f}, {size.x - 24.f, size.y}, "", 28.f,
                                        ui::TextAnchor::MiddleLeft, ui::Color::Bytes(20, 30, 50)));
  field->ForceLabelUpdate();
  return field;
}
}  // namespace

void BuildChatPanel(GameObject& canvas, ChatManager& chat) {
  Scene& s = canvas.scene();
  ChatManager* c = &chat;
  GameObject* open = kit::Panel(s, "ChatButton", &canvas, kRight, {-30.f, -300.f}, {140.f, 80.f}, kButton);
  open->AddComponent<ui::Button>()->onClick.AddListener([c] { c->OpenChatPanel(); });
  kit::Label(s, "Label", open, kCentre, {0.f, 0.f}, {140.f, 80.f}, "Chat", 32.f);
  GameObject* panel = kit::Panel(s, "ChatPanel", &canvas, kCentre, {0.f, 0.f}, {1280.f, 640.f}, kPanel);
  for (int i = 0; i < kQuickMessageCount; ++i) {
    const float x = 30.f + 310.f * static_cast<float>(i % 4);
    const float y = 30.f + 110.f * static_cast<float>(i / 4);
    GameObject* b = kit::Panel(s, "Quick" + std::to_string(i), panel, kTopLeft, {x, y}, {290.f, 90.f},
                               i < kTeamOnlyQuickMessages ? ui::Color::Bytes(40, 110, 80) : kButton);
    b->AddComponent<ui::Button>()->onClick.AddListener([c, i] { c->SendQuickMessage(i); });
    chat.msgText[static_cast<size_t>(i)].Reset(kit::Label(s, "Label", b, kCentre, {0.f, 0.f}, {280.f, 90.f}, "", 28.f));
  }
  chat.messageInputField.Reset(Field(s, "ChatInput", panel, {30.f, 480.f}, {900.f, 80.f}));
  GameObject* send = kit::Panel(s, "Send", panel, kTopLeft, {950.f, 480.f}, {140.f, 80.f}, kButton);
  auto* sendButton = send->AddComponent<ui::Button>();
  sendButton->onClick.AddListener([c] { c->SendMessage(); });
  chat.messageInputField->submitButton.Reset(sendButton);
  kit::Label(s, "Label", send, kCentre, {0.f, 0.f}, {140.f, 80.f}, "Send", 30.f);
  GameObject* close = kit::Panel(s, "Close", panel, kTopLeft, {1110.f, 480.f}, {140.f, 80.f}, kButton);
  auto* closeButton = close->AddComponent<ui::Button>();
  closeButton->onClick.AddListener([c] { c->CloseChatPanel(); });
  closeButton->cancel = true;  // Esc backs out of the panel
  kit::Label(s, "Label", close, kCentre, {0.f, 0.f}, {140.f, 80.f}, "Close", 30.f);
  panel->SetActive(false);
  chat.chatPanel.Reset(panel);
}

}  // namespace zv::game
