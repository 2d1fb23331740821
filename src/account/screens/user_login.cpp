#include "account/screens/user_login.h"

#include "account/screens/user_register.h"

#include "account/screens/login_handoff.h"
#include "account/remembered_login.h"
#include "account/validation.h"
#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progression/character_list.h"
#include "progression/player_data.h"
#include "rooms/lobby/connection_manager.h"
#include "rooms/menu_screens.h"

namespace zv::game {

namespace {

// Pauses of the chain: each step shows its message for a moment before the next request.
constexpr double kStepPause = 0.5;
constexpr double kShortPause = 1.0;
constexpr double kMessagePause = 2.0;
constexpr double kRecoveryMessageSeconds = 2.5;

// An unset or vanished label is skipped, so callers need no check of their own.
void SetText(Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}

// A missing field reads as empty text, which the checks then treat as not filled in.
std::string FieldText(const Ref<ui::InputField>& field) { return field ? field->text() : std::string(); }

void ClearField(Ref<ui::InputField>& field) {
  if (ui::InputField* f = field.get()) f->SetText("");
}

// Within this namespace the plain name Wait finds this helper, which is why the routines write
// zv::Wait for a real pause.
void Wait(bool show, const std::string& message = {}) {
  if (MenuScreens* screens = MenuScreens::Instance()) screens->Wait(show, message);
}

// Anything that is not a whole number within 32 bits becomes 0. For example "250" gives 250, while
// "3000000000" parses as 64-bit but exceeds INT32_MAX and gives 0.
int ReadInt(const JsonRow& row, std::string_view key) {
  auto v = WebServices::ParseInt(row.Get(key));
  return v && *v >= INT32_MIN && *v <= INT32_MAX ? static_cast<int>(*v) : 0;
}

// Calling an empty std::function throws, so a step whose screen has not plugged in is passed over.
void Handoff(std::function<void()>& step) {
  if (step) step();
}

}  // namespace

UserLogin* UserLogin::Instance() { return SceneInstance<UserLogin>(); }

// The input rules are set before a remembered login is written into the fields. MovePlainPassword
// runs ahead of Load, so the load sees the store after the move.
void UserLogin::Start() {
  if (ui::InputField* f = usernameInputfield.get()) f->SetContentType(ui::ContentType::Alphanumeric);
  if (ui::InputField* f = passwordInputfield.get()) {
    f->SetContentType(ui::ContentType::Custom);
    f->SetCharacterValidation(ui::CharacterValidation::Alphanumeric);
    f->SetInputType(ui::InputType::Password);
  }
  if (ui::InputField* f = emailInputfield.get()) f->SetContentType(ui::ContentType::EmailAddress);
  RememberedLogin::MovePlainPassword(app());
  if (auto saved = RememberedLogin::Load(app())) {
    Wait(true, kLoadingText);
    // InstantLogin reads the fields and not the saved record, so both have to be filled before it
    // is called.
    if (ui::InputField* f = usernameInputfield.get()) f->SetText(saved->userName);
    if (ui::InputField* f = passwordInputfield.get()) f->SetText(saved->password);
    InstantLogin();
  }
}

void UserLogin::CheckUsername() {
  isUsernameValid = !FieldText(usernameInputfield).empty();
  if (!isUsernameValid) SetText(usernameWarningText, "Please provide username.");
  ShowMark(usernameValidations, isUsernameValid ? Mark::Valid : Mark::Invalid);
}

void UserLogin::CheckPassword() {
  const std::string password = FieldText(passwordInputfield);
  // ValidatePassword accepts lengths from 6 to 10 inclusive, so 5 and 11 both fail while 6 and 10
  // pass.
  const int length = static_cast<int>(ui::Utf8Length(password));
  if (password.empty()) {
    SetText(passwordWarningText, "Please enter password.");
    isPasswordValid = false;
  } else if (!Validation::ValidatePassword(length)) {
    SetText(passwordWarningText, "Password must be atlease 6 characters.");
    isPasswordValid = false;
  } else {
    SetText(passwordWarningText, "Password is okay.");
    isPasswordValid = true;
  }
  ShowMark(passwordValidations, isPasswordValid ? Mark::Valid : Mark::Invalid);
}

// The outcome lives in the mark and the text alone; no flag is kept, because Login does not depend
// on the address.
void UserLogin::CheckEmailAddress() {
  const std::string email = FieldText(emailInputfield);
  if (email.empty()) {
    SetText(emailWarningText, "Please provide E-Mail.");
    ShowMark(emailValidations, Mark::Invalid);
    return;
  }
  ShowMark(emailValidations, Mark::Checking);
  SetText(emailWarningText, "Validating E-Mail.");
  const bool ok = Validation::ValidateEmail(email);
  SetText(emailWarningText, ok ? "E-Mail is okay." : "E-Mail is not valid.");
  ShowMark(emailValidations, ok ? Mark::Valid : Mark::Invalid);
}

void UserLogin::Login() {
  if (!MenuScreens::IsConnectedToInternet()) {
    if (MenuScreens* screens = MenuScreens::Instance()) screens->RetryInternet();
    return;
  }
  if (!isUsernameValid || !isPasswordValid) {
    SetText(warningMessageText, "Please fill out empty field or enter correct details.");
    return;
  }
  Wait(true, "Logging In.");
  ++loginsStarted_;
  StopRoutine(chain_);
  chain_ = StartRoutine(LoginUser(FieldText(usernameInputfield), FieldText(passwordInputfield)));
}

// Both checks run first because Login looks at their flags. Registration enters here too, after
// filling in the new account.
void UserLogin::InstantLogin() {
  CheckUsername();
  CheckPassword();
  Login();
}

Routine UserLogin::LoginUser(std::string userName, std::string password) {
  co_await zv::Wait(kStepPause);
  const std::string url = WebServices::Query(UrlType::LoginUser, {{"Username", userName}, {"Password", password}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "UserLogin_LoginUser", r.error);
    Wait(true, "Login request sent failure. Try again.");
    co_return;
  }
  // The reply is either one of these sentences or the user id itself. No match gives -1, which
  // falls to the default and on to the number parsing.
  switch (WebServices::MatchStatus(r.text, {"Please provide Username and Password", "Username and password are incorrect"})) {
    case 0:
      SetText(warningMessageText, "Please provide the details.");
      Wait(false);
      co_return;
    case 1:
      SetText(warningMessageText, "Username or Password incorrect.");
      Wait(false);
      co_return;
    default: break;
  }
  auto userId = WebServices::ParseInt(r.text);
  if (!userId || *userId < INT32_MIN || *userId > INT32_MAX) co_return;  // not ours: the busy text stays
  // From here the login counts as accepted. The credentials are remembered at this point and not
  // earlier, so a refused pair is not stored.
  Wait(true, "Getting your Details.");
  SetText(warningMessageText, "Login Successful.");
  RememberedLogin::Store(app(), userName, password);
  ClearField(usernameInputfield);
  ClearField(passwordInputfield);
  PlayerData& profile = app().Service<PlayerData>();
  // Resetting before the id is written clears what an earlier account left without touching the
  // new id, which both later requests take from the profile.
  profile.ResetPlayerData();
  profile.userID = static_cast<int>(*userId);
  co_await zv::Wait(kStepPause);
  // Awaiting the next step keeps this routine alive until the whole chain ends, so busy() stays
  // true throughout.
  co_await GetUserDetails();
}

// Takes the user id from the profile, so LoginUser has to store it first. A failure here ends the
// chain before the character list is requested or the main screen opens.
Routine UserLogin::GetUserDetails() {
  co_await zv::Wait(kStepPause);
  PlayerData& profile = app().Service<PlayerData>();
  const std::string url = WebServices::Query(UrlType::UserDetails, {{"UserID", std::int64_t{profile.userID}}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "UserLogin_GetUserDetails", r.error);
    Wait(true, "Data request failure. Try again.");
    co_return;
  }
  const int status = WebServices::MatchStatus(r.text, {"No Data", "Please provide UserID"});
  if (status >= 0) {
    Wait(true, status == 0 ? "Data not found." : "Please provide UserID.");
    co_await zv::Wait(kMessagePause);
    co_return;
  }
  Wait(true, "Loading Data.");
  auto rows = WebServices::ReadRows(r.text);
  if (!rows || rows->empty()) co_return;
  // The first row is the account; further rows are ignored. Counters that do not parse are stored
  // as 0 by ReadInt.
  const JsonRow& row = rows->front();
  profile.userName = row.Get("Username");
  profile.referCode = row.Get("ReferCode");
  profile.email = row.Get("Email");
  profile.xp = ReadInt(row, "XP");
  profile.diamonds = ReadInt(row, "Diamonds");
  profile.matchPlayed = ReadInt(row, "MatchPlayed");
  profile.matchWins = ReadInt(row, "Wins");
  profile.goals = ReadInt(row, "Goals");
  profile.mvps = ReadInt(row, "MVP");
  profile.firstGoal = ReadInt(row, "FirstGoal");
  profile.fastestGoal = ReadInt(row, "FastestGoal");
  profile.hattrick = ReadInt(row, "Hattrick");
  profile.winningGoal = ReadInt(row, "WinningGoal");
  profile.overtimeGoal = ReadInt(row, "OvertimeGoal");
  // Called once the goals are in the profile, since the rank and its bar are computed from them.
  ShowProfile();
  Wait(true, "Successfully loaded user data.");
  co_await zv::Wait(kMessagePause);
  Wait(true, "Getting zorvanes data.");
  co_await zv::Wait(kShortPause);
  // The mission step runs with the profile filled but before the character list has been
  // requested.
  Handoff(app().Service<LoginHandoff>().getTodayMission);
  co_await GetCharactersDetails();
}

// Success and failure both end in EnterMainScreen, so a character list that cannot be read does
// not keep the player out.
Routine UserLogin::GetCharactersDetails() {
  co_await zv::Wait(kStepPause);
  PlayerData& profile = app().Service<PlayerData>();
  const std::string url = WebServices::Query(UrlType::CharacterDetails, {{"UserID", std::int64_t{profile.userID}}});
  HttpResult r = co_await WebServices::Get(url);
  // A failed request and an unreadable reply both become an empty optional and share one branch;
  // the log line below tells them apart.
  auto rows = r.ok() ? WebServices::ReadRows(r.text) : std::nullopt;
  if (rows) {
    Wait(true, "Loading zorvanes Data.");
    ReadCharacterList(profile, *rows);
    co_await zv::Wait(kShortPause);
    // Runs after ReadCharacterList, so the defaults are applied to the list just read.
    Handoff(app().Service<LoginHandoff>().applyRosterDefaults);
    co_await zv::Wait(kStepPause);
    Wait(true, "All Set.");
    co_await zv::Wait(kStepPause);
  } else {
    WebServices::LogRequestError(app().log(), "UserLogin_GetCharactersDetails",
                                 r.ok() ? "the character list is not a JSON array of objects" : r.error);
    Wait(true, "Data request failure. Try again.");
    co_await zv::Wait(kStepPause);
  }
  EnterMainScreen();
}

void UserLogin::EnterMainScreen() {
  Wait(false);
  if (MenuScreens* screens = MenuScreens::Instance()) screens->ShowMainScreen(true);
  if (ConnectionManager* connection = ConnectionManager::Instance()) {
    // InitNetwork comes before Connect, and both wait until the waiting screen is gone and the
    // main screen is requested.
    connection->InitNetwork();
    connection->Connect();
  }
}

void UserLogin::ShowProfile() {
  PlayerData& profile = app().Service<PlayerData>();
  SetText(userNameText, profile.userName);
  for (auto& t : xpTexts) SetText(t, std::to_string(profile.xp));
  for (auto& t : diamondTexts) SetText(t, std::to_string(profile.diamonds));
  // The rank is derived from the goals on each call and stored back, so the profile and the label
  // agree.
  profile.myRank = profile.CalculateLevel(profile.goals, true);
  SetText(playerRankText, std::to_string(profile.myRank));
  if (ui::Slider* s = playerRankSlider.get()) {
    // Dropping the minimum to 0 first keeps the bounds in order while they move. Going from 50-100
    // to 10-20, the range passes through 0-100 and 0-20 before reaching 10-20. The value is set
    // last, against the final bounds.
    s->SetMinValue(0.f);
    s->SetMaxValue(static_cast<float>(profile.GetNextLevelGoal()));
    s->SetMinValue(static_cast<float>(profile.GetCurrentLevelGoal()));
    s->SetValue(static_cast<float>(profile.goals));
  }
}

void UserLogin::ForgotPassword() {
  // Copied before the field is cleared, because the request is sent later from this copy.
  const std::string email = FieldText(emailInputfield);
  ClearField(emailInputfield);
  StopRoutine(chain_);
  chain_ = StartRoutine(RecoverForgotPassword(email));
  // The routine opens with a pause before showing any text of its own, so this message is the
  // first one seen.
  Wait(true, "Trying to recover password. Please wait.");
}

Routine UserLogin::RecoverForgotPassword(std::string email) {
  co_await zv::Wait(kStepPause);
  const std::string url = WebServices::Query(UrlType::ForgotPassword, {{"Email", email}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "UserLogin_RecoverForgotPassword", r.error);
    Wait(true, "Recover password failure. Try again.");
    co_await zv::Wait(kStepPause);
    Wait(false);
    co_return;
  }
  switch (WebServices::MatchStatus(r.text, {"This mail is not registered with this game",
                                            "Cannot recover password. Please try again later",
                                            "Password has been sent to your registered email"})) {
    case 0: Wait(true, "This E-Mail is not registered with the game."); break;
    case 1: Wait(true, "Can't recover. Try again later."); break;
    case 2: Wait(true, "Password has been sent successfully to your E-mail."); break;
    default: break;
  }
  // Holds the result on screen before it is hidden. An unrecognised reply changes no text, so the
  // earlier message stays up for the same time.
  co_await zv::Wait(kRecoveryMessageSeconds);
  Wait(false);
}

Routine UserLogin::EndSession() {
  const int logins = loginsStarted_;
  HttpResult r = co_await WebServices::Get(WebServices::LogOutUrl());
  if (!r.ok()) WebServices::LogRequestError(app().log(), "UserLogin_LogOut", r.error);
  // Even when the backend could not be told, the session leaves this device.
  if (logins == loginsStarted_) WebServices::ForgetSession();
}

void UserLogin::ClearForm() {
  for (Ref<ui::InputField>* f : {&usernameInputfield, &passwordInputfield, &emailInputfield}) {
    if (ui::InputField* field = f->get()) field->SetTextWithoutNotify("");
  }
  for (Ref<ui::Text>* t : {&warningMessageText, &usernameWarningText, &passwordWarningText, &emailWarningText}) {
    SetText(*t, "");
  }
  for (ValidationMarks* m : {&usernameValidations, &passwordValidations, &emailValidations}) ShowMark(*m, Mark::None);
  isUsernameValid = false;
  isPasswordValid = false;
}

void UserLogin::LogOut() {
  StopRoutine(chain_);
  StopRoutine(logout_);
  logout_ = StartRoutine(EndSession());
  RememberedLogin::Forget(app());
  auto& prefs = app().Service<PreferencesStore>();
  prefs.DeleteKey("DailyMissionID");
  prefs.DeleteKey("DailyMissionData");
  prefs.SetInt("SelectedCharacterIndex", 0);
  prefs.Save();
  Handoff(app().Service<LoginHandoff>().applyRosterDefaults);
  if (MenuScreens* screens = MenuScreens::Instance()) screens->ShowMainScreen(false);
  // What this session typed and was told stays with it.
  ClearForm();
  if (UserRegister* reg = UserRegister::Instance()) reg->ClearForm();
  if (ConnectionManager* connection = ConnectionManager::Instance()) {
    // Logging out stays disconnected.
    connection->isDisconnected = false;
    connection->isRegionChanged = false;
    connection->Disconnect();
  }
}

}  // namespace zv::game
