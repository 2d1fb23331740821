#pragma once
// The login panel and the login chain: field checks, the remembered login, the backend
// calls that fill the profile, password recovery and logging out.
#include <string>
#include <vector>

#include "frontend/field_marks.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv::ui {
class InputField;
class Slider;
class Text;
}  // namespace zv::ui

namespace zv::game {

class UserLogin : public Component {
 public:
  static UserLogin* Instance();

  Ref<ui::Text> warningMessageText;
  Ref<ui::InputField> usernameInputfield;
  Ref<ui::Text> usernameWarningText;
  ValidationMarks usernameValidations;
  bool isUsernameValid = false;
  Ref<ui::InputField> passwordInputfield;
  Ref<ui::Text> passwordWarningText;
  ValidationMarks passwordValidations;
  bool isPasswordValid = false;
  Ref<ui::InputField> emailInputfield;
  Ref<ui::Text> emailWarningText;
  ValidationMarks emailValidations;
  // Profile widgets of the main screen.
  Ref<ui::Text> userNameText;
  Ref<ui::Text> playerRankText;
  Ref<ui::Slider> playerRankSlider;
  std::vector<Ref<ui::Text>> xpTexts;
  std::vector<Ref<ui::Text>> diamondTexts;

  void CheckUsername();
  void CheckPassword();
  void CheckEmailAddress();
  void Login();
  void InstantLogin();
  void ForgotPassword();
  void LogOut();
  // Empty fields, no warnings, no marks: how the card looks to the next person.
  void ClearForm();

  // Writes the profile's name, rank, rank bar, XP and diamonds into the main screen.
  void ShowProfile();
  // True while a login chain or a recovery runs.
  bool busy() const { return IsRunning(chain_); }

 protected:
  void Start() override;

 private:
  Routine LoginUser(std::string userName, std::string password);
  Routine GetUserDetails();
  Routine GetCharactersDetails();
  Routine RecoverForgotPassword(std::string email);
  // Ends the session on the backend, then forgets its cookie, unless a login began meanwhile.
  Routine EndSession();
  void EnterMainScreen();

  RoutineId chain_;
  RoutineId logout_;
  int loginsStarted_ = 0;
};

}  // namespace zv::game
