#pragma once
// Quick chat: sixteen stored messages with their defaults, sent to the own team (0 to 3)
// or everybody (4 to 15, typed lines) as in-game chat lines, and the match's chat panel.
// The main menu's settings edit the texts.
#include <array>
#include <string>

#include "common/team.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv {
class PreferencesStore;
namespace ui {
class InputField;
class Text;
}  // namespace ui
}  // namespace zv

namespace zv::game {

inline constexpr int kQuickMessageCount = 16;
// Messages below this index go to the own team only.
inline constexpr int kTeamOnlyQuickMessages = 4;
// An edited message fits its button in the match's chat panel.
inline constexpr int kQuickMessageMaxLength = 24;

struct QuickChat {
  static const std::array<const char*, kQuickMessageCount> kDefaults;
  // "QuickChatMsg" + the decimal index.
  static std::string Key(int index);
  // The stored text, or its default.
  static std::string Load(const PreferencesStore& prefs, int index);
  // "<color=#FA9F20>{0}[TEAM] : </color>{1}" and its kin; empty for no team.
  static std::string Line(Team team, const std::string& nick, const std::string& text, bool teamOnly);
};

class ChatManager : public Component {
 public:
  std::array<Ref<ui::Text>, kQuickMessageCount> msgText;
  Ref<ui::InputField> messageInputField;
  Ref<GameObject> chatPanel;
  // The texts loaded at start-up, with or without labels.
  std::array<std::string, kQuickMessageCount> messages;

  void OpenChatPanel();
  void CloseChatPanel();
  void SendQuickMessage(int i);
  void SendMessage();

 protected:
  void Start() override;

 private:
  Team LocalTeam() const;
};

// The match's chat panel with the sixteen buttons and the typed line, under `canvas`.
void BuildChatPanel(GameObject& canvas, ChatManager& chat);

}  // namespace zv::game
