#include "account/screens/user_register.h"

#include "account/screens/user_login.h"
#include "account/validation.h"
#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "rooms/menu_screens.h"

namespace zv::game {

namespace {

constexpr double kStepPause = 0.5;
// Time the success message stays up before the login takes over the waiting screen.
constexpr double kRegisteredPause = 2.0;

void SetText(Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}

// A missing field reads as empty, so it fails the required checks and counts as no refer code
// given.
std::string FieldText(const Ref<ui::InputField>& field) { return field ? field->text() : std::string(); }

// The masked form sets the Custom type first, then picks the character rule and the password
// display separately, giving letters and digits that are also hidden.
void LettersAndDigits(Ref<ui::InputField>& field, bool masked) {
  ui::InputField* f = field.get();
  if (!f) return;
  if (!masked) {
    f->SetContentType(ui::ContentType::Alphanumeric);
    return;
  }
  f->SetContentType(ui::ContentType::Custom);
  f->SetCharacterValidation(ui::CharacterValidation::Alphanumeric);
  f->SetInputType(ui::InputType::Password);
}

}  // namespace

UserRegister* UserRegister::Instance() { return SceneInstance<UserRegister>(); }

void UserRegister::Start() {
  LettersAndDigits(username.input, false);
  LettersAndDigits(password.input, true);
  LettersAndDigits(confirmPassword.input, true);
  LettersAndDigits(refercode.input, false);
  if (ui::InputField* f = email.input.get()) f->SetContentType(ui::ContentType::EmailAddress);
}

void UserRegister::CheckUsername() {
  const std::string name = FieldText(username.input);
  // Stopped before the empty test as well, so a late reply about an earlier name cannot overwrite
  // the result for the present text.
  StopRoutine(usernameCheck_);
  if (name.empty()) {
    isUsernameValid = false;
    ShowMark(username.validations, Mark::Invalid);
    SetText(username.warning, "Please provide username.");
    return;
  }
  usernameCheck_ = StartRoutine(UsernameAvailability(name));
}

Routine UserRegister::UsernameAvailability(std::string name) {
  // Cleared before the request goes out, so Register refuses while the answer is pending. A failed
  // request or an unknown reply leaves it false.
  isUsernameValid = false;
  ShowMark(username.validations, Mark::Checking);
  SetText(username.warning, "Checking Username availability.");
  const std::string url = WebServices::Query(UrlType::CheckUsername, {{"Username", name}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "UserRegister_UsernameAvailability", r.error);
    co_return;
  }
  // This endpoint's replies are compared as sent.
  switch (WebServices::MatchStatus(r.text, {"Username Already Exists", "Username Available", "Please provide Username"},
                                   false)) {
    case 0: SetText(username.warning, "Username already exists."); break;
    case 1:
      SetText(username.warning, "Username available.");
      isUsernameValid = true;
      break;
    case 2: SetText(username.warning, "Please provide Username."); break;
    // An unknown reply proves nothing about the name, so it leaves before a verdict is marked.
    default: co_return;
  }
  ShowMark(username.validations, isUsernameValid ? Mark::Valid : Mark::Invalid);
}

// The tests run in order and the first failure chooses the warning: empty, then length, then
// mismatch. With "abc123" against "abc124", the length of 6 passes and the comparison reports the
// mismatch. Marks and text go to the first field only; the other is just read.
bool UserRegister::CheckPasswordPair(Field& field, const Field& other) {
  const std::string text = FieldText(field.input);
  bool ok = false;
  if (text.empty()) {
    SetText(field.warning, "Please enter password.");
  } else if (!Validation::ValidatePassword(static_cast<int>(ui::Utf8Length(text)))) {
    SetText(field.warning, "Password must be atlease 6 characters.");
  } else if (text != FieldText(other.input)) {
    SetText(field.warning, "Password does not match.");
  } else {
    SetText(field.warning, "Password is okay.");
    ok = true;
  }
  ShowMark(field.validations, ok ? Mark::Valid : Mark::Invalid);
  return ok;
}

void UserRegister::CheckPassword() { isPasswordValid = CheckPasswordPair(password, confirmPassword); }

void UserRegister::CheckConfirmPassword() { CheckPasswordPair(confirmPassword, password); }

void UserRegister::CheckEmailAddress() {
  const std::string text = FieldText(email.input);
  if (text.empty()) {
    SetText(email.warning, "Please provide E-Mail.");
    isEmailValid = false;
    ShowMark(email.validations, Mark::Invalid);
    return;
  }
  ShowMark(email.validations, Mark::Checking);
  SetText(email.warning, "Validating E-Mail.");
  // Decided on the spot by length limit and pattern, so unlike the username there is no routine to
  // stop or wait for.
  isEmailValid = Validation::ValidateEmail(text);
  SetText(email.warning, isEmailValid ? "E-Mail is okay." : "E-Mail is not valid.");
  ShowMark(email.validations, isEmailValid ? Mark::Valid : Mark::Invalid);
}

void UserRegister::CheckRefercode() {
  const std::string code = FieldText(refercode.input);
  StopRoutine(refercodeCheck_);
  if (code.empty()) {
    // An empty code is allowed: the mark is removed instead of set to Invalid, and Register skips
    // this flag when the field is empty.
    isRefercodeValid = false;
    ShowMark(refercode.validations, Mark::None);
    SetText(refercode.warning, "Please enter refercode if you have one.");
    return;
  }
  refercodeCheck_ = StartRoutine(ValidateRefercode(code));
}

// Works like UsernameAvailability: the flag is false until the backend confirms the code, so a
// code still being checked blocks registration.
Routine UserRegister::ValidateRefercode(std::string code) {
  isRefercodeValid = false;
  ShowMark(refercode.validations, Mark::Checking);
  SetText(refercode.warning, "Validating Refercode.");
  const std::string url = WebServices::Query(UrlType::ValidateReferCode, {{"ReferCode", code}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "UserRegister_ValidateRefercode", r.error);
    co_return;
  }
  switch (WebServices::MatchStatus(r.text, {"Please provide ReferCode", "Invalid ReferCode", "Valid ReferCode"})) {
    case 0: SetText(refercode.warning, "Please provide Refercode if you have one."); break;
    case 1: SetText(refercode.warning, "Invalid Refercode."); break;
    case 2:
      SetText(refercode.warning, "Refercode is okay.");
      isRefercodeValid = true;
      break;
    default: co_return;
  }
  ShowMark(refercode.validations, isRefercodeValid ? Mark::Valid : Mark::Invalid);
}

void UserRegister::ClearForm() {
  StopRoutine(usernameCheck_);
  StopRoutine(refercodeCheck_);
  for (Field* f : {&username, &password, &confirmPassword, &email, &refercode}) {
    if (ui::InputField* field = f->input.get()) field->SetTextWithoutNotify("");
    if (ui::Text* t = f->warning.get()) t->text.clear();
    ShowMark(f->validations, Mark::None);
  }
  if (ui::Text* t = warningMessageText.get()) t->text.clear();
  isUsernameValid = isPasswordValid = isEmailValid = isRefercodeValid = false;
}

void UserRegister::Register() {
  if (!isUsernameValid || !isPasswordValid || !isEmailValid) {
    SetText(warningMessageText, "Please fill out empty field or enter correct details.");
    return;
  }
  // The code is optional but must be confirmed once typed. Empty text passes with the flag false,
  // while any other text needs the flag true.
  if (!FieldText(refercode.input).empty() && !isRefercodeValid) {
    SetText(warningMessageText, "Refercode you entered is not valid.");
    return;
  }
  SetText(warningMessageText, "");
  // A second press replaces the running registration routine, so two of them do not drive the
  // waiting screen together.
  StopRoutine(registration_);
  registration_ = StartRoutine(RegisterUser());
}

Routine UserRegister::RegisterUser() {
  MenuScreens* screens = MenuScreens::Instance();
  if (screens) screens->ShowWaitingScreen(kLoadingText);
  co_await zv::Wait(kStepPause);
  // The fields are read after the pause, not at the press. Name and password are kept as locals
  // because the login below needs them after further waits.
  const std::string name = FieldText(username.input), pass = FieldText(password.input);
  const std::string url = WebServices::Query(
      UrlType::RegisterUser,
      {{"Username", name}, {"Password", pass}, {"Email", FieldText(email.input)}, {"ReferCode", FieldText(refercode.input)}});
  HttpResult r = co_await WebServices::Get(url);
  // Looked up again after each wait, since the screen may have gone while the routine was
  // suspended and the old pointer would dangle.
  screens = MenuScreens::Instance();
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "UserRegister_RegisterUser", r.error);
    if (screens) screens->ShowWaitingScreen("Register failure. Try again.");
    co_await zv::Wait(kRegisterFailureSeconds);
    if ((screens = MenuScreens::Instance())) screens->HideWaitingScreen();
    co_return;
  }
  const int status = WebServices::MatchStatus(
      r.text, {"Please provide Email, Username and Password", "Username already exists", "Invalid Refercode",
               "Registered Successfully"});
  // Index 3 is the success sentence. Indexes 0 to 2 line up with kWarnings, so the two lists must
  // keep the same order; -1 closes the waiting screen without a warning.
  if (status != 3) {
    static constexpr const char* kWarnings[] = {"Please provide the details.", "Username already exists.",
                                                "Invalid Refercode."};
    if (status >= 0) SetText(warningMessageText, kWarnings[status]);
    if (screens) screens->HideWaitingScreen();
    co_return;
  }
  if (screens) screens->ShowWaitingScreen("Registered successfully.");
  co_await zv::Wait(kRegisteredPause);
  SetText(warningMessageText, "Registered Successfully.");
  if ((screens = MenuScreens::Instance())) screens->HideWaitingScreen();
  if (UserLogin* login = UserLogin::Instance()) {
    // InstantLogin reads and checks the login panel's own fields, so they have to be filled before
    // the call.
    if (ui::InputField* f = login->usernameInputfield.get()) f->SetText(name);
    if (ui::InputField* f = login->passwordInputfield.get()) f->SetText(pass);
    login->InstantLogin();
  }
  // Cleared last, once the login has its copies, so neither password remains in this form.
  for (Field* f : {&username, &password, &confirmPassword, &email, &refercode}) {
    if (ui::InputField* in = f->input.get()) in->SetText("");
  }
}

}  // namespace zv::game
