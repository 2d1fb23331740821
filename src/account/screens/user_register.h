#pragma once
// The registration panel: field checks (two of them asked of the backend), and the
// registration that hands the new account to the login panel.
#include <string>

#include "frontend/field_marks.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv::ui {
class InputField;
class Text;
}  // namespace zv::ui

namespace zv::game {

// Seconds the registration's failure text stays on the waiting screen.
inline constexpr double kRegisterFailureSeconds = 4.0;

class UserRegister : public Component {
 public:
  static UserRegister* Instance();

  struct Field {
    Ref<ui::InputField> input;
    Ref<ui::Text> warning;
    ValidationMarks validations;
  };

  Ref<ui::Text> warningMessageText;
  Field username, password, confirmPassword, email, refercode;
  bool isUsernameValid = false;
  bool isPasswordValid = false;
  bool isEmailValid = false;
  bool isRefercodeValid = false;

  void CheckUsername();
  void CheckPassword();
  void CheckConfirmPassword();
  void CheckEmailAddress();
  void CheckRefercode();
  void Register();
  // Empty fields, no warnings, no marks, nothing checked.
  void ClearForm();

 protected:
  void Start() override;

 private:
  Routine UsernameAvailability(std::string name);
  Routine ValidateRefercode(std::string code);
  Routine RegisterUser();
  // The password rules of one field against the other; true when it passes.
  bool CheckPasswordPair(Field& field, const Field& other);

  RoutineId usernameCheck_, refercodeCheck_, registration_;
};

}  // namespace zv::game
