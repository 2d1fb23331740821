#pragma once
// The main menu's settings: the device settings, the quick-message editor, the profile
// screen with the username change, the feedback form and the rating and privacy pages.
#include <array>
#include <string>

#include "frontend/field_marks.h"
#include "frontend/settings_panel.h"
#include "rooms/lobby/chat_manager.h"
#include "platform/routine/routine.h"

namespace zv::ui {
class InputField;
class Slider;
}  // namespace zv::ui

namespace zv::game {

inline constexpr int kUsernameChangeCost = 15;
// Seconds the outcome of a username change or a feedback message stays up.
inline constexpr double kProfileMessageSeconds = 4.0;

class MenuSettings : public SettingsPanel {
 public:
  static MenuSettings* Instance();

  Ref<GameObject> profileScreen;
  Ref<GameObject> settingsScreen;
  Ref<ui::InputField> usernameInputfield;
  std::array<Ref<ui::Text>, 10> infoTexts;
  Ref<ui::Text> rankText;
  Ref<ui::Text> rankProgressText;
  Ref<ui::Slider> rankProgressSlider;
  Ref<ui::InputField> emailInputfield;
  Ref<ui::Text> emailWarningText;
  ValidationMarks emailValidations;
  bool isEmailValid = false;
  Ref<ui::InputField> messageInputField;
  std::string rateUsUrlAndroid, rateUsUrlIos, privacyPolicyUrlAndroid, privacyPolicyUrlIos;
  // The quick-message editor: a label per message and the field that edits it.
  Ref<GameObject> quickMessagesPanel;
  std::array<Ref<ui::Text>, kQuickMessageCount> msgText;
  std::array<Ref<ui::InputField>, kQuickMessageCount> msgTextInputField;
  // Each row's button reads "Edit", or "Save" while its field is open.
  std::array<Ref<ui::Text>, kQuickMessageCount> msgEditButtonText;

  void OpenProfile();
  void ShowMyProfile();
  void CloseProfile();
  void ChangeUsername();
  void CancelChangeUsername();
  void CheckEmailAddress();
  void SendFeedBack();
  void RateUs();
  void Privacy();
  void OpenSettings(bool open);
  void OpenQuickMessages(bool open);
  void LoadQuickMessage();
  void EditMessage(int i);
  void SaveMessage(int i);

 protected:
  void Start() override;

 private:
  // Opens a page in the system, or says that nothing can.
  void OpenPage(const std::string& url, const std::string& what);
  Routine UpdateUsername(std::string newName);
  Routine FeedBackCall(std::string email, std::string message);
  RoutineId request_;
};

}  // namespace zv::game
