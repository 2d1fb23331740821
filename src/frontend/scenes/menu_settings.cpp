#include "frontend/scenes/menu_settings.h"

#include "account/screens/user_login.h"
#include "account/validation.h"
#include "account/web_config.h"
#include "account/web_services.h"
#include "frontend/audio_manager.h"
#include "platform/core/app.h"
#include "platform/device/device.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/input_field.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "progression/notification.h"
#include "progression/player_data.h"
#include "rooms/menu_screens.h"
#include "rooms/lobby/connection_manager.h"

namespace zv::game {

namespace {

constexpr double kStepPause = 0.5;

void SetText(Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}

std::string FieldText(const Ref<ui::InputField>& field) { return field ? field->text() : std::string(); }

void ShowWaiting(const std::string& text) {
  if (MenuScreens* s = MenuScreens::Instance()) s->ShowWaitingScreen(text);
}

void SetActive(Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.get()) o->SetActive(on);
}

}  // namespace

MenuSettings* MenuSettings::Instance() { return SceneInstance<MenuSettings>(); }

void MenuSettings::Start() {
  SettingsPanel::Start();
  app().Service<Device>().SetSleepTimeout(Device::kNeverSleep);
  if (rateUsUrlAndroid.empty()) rateUsUrlAndroid = kRateUsUrlAndroid;
  if (rateUsUrlIos.empty()) rateUsUrlIos = kRateUsUrlIos;
  if (privacyPolicyUrlAndroid.empty()) privacyPolicyUrlAndroid = kPrivacyPolicyUrlAndroid;
  if (privacyPolicyUrlIos.empty()) privacyPolicyUrlIos = kPrivacyPolicyUrlIos;
  if (ui::InputField* f = usernameInputfield.get()) f->SetContentType(ui::ContentType::Alphanumeric);
  if (ui::InputField* f = emailInputfield.get()) f->SetContentType(ui::ContentType::EmailAddress);
  LoadQuickMessage();
}

void MenuSettings::OpenProfile() {
  app().Service<AudioManager>().Play("MenuOpen");
  if (MenuScreens* s = MenuScreens::Instance()) SetActive(s->mainScreen, false);
  SetActive(profileScreen, true);
  ShowMyProfile();
}

void MenuSettings::CloseProfile() {
  app().Service<AudioManager>().Play("MenuClose");
  if (MenuScreens* s = MenuScreens::Instance()) SetActive(s->mainScreen, true);
  SetActive(profileScreen, false);
}

void MenuSettings::OpenSettings(bool open) {
  if (MenuScreens* s = MenuScreens::Instance()) SetActive(s->mainScreen, !open);
  SetActive(settingsScreen, open);
}

void MenuSettings::OpenQuickMessages(bool open) {
  SetActive(settingsScreen, !open);
  SetActive(quickMessagesPanel, open);
  // an edit left open is kept, as Save would have
  for (int i = 0; !open && i < kQuickMessageCount; ++i) {
    if (ui::InputField* f = msgTextInputField[static_cast<size_t>(i)].get(); f && f->gameObject().activeSelf()) SaveMessage(i);
  }
}

void MenuSettings::LoadQuickMessage() {
  const auto& prefs = app().Service<PreferencesStore>();
  for (int i = 0; i < kQuickMessageCount; ++i) SetText(msgText[static_cast<size_t>(i)], QuickChat::Load(prefs, i));
}

void MenuSettings::EditMessage(int i) {
  if (i < 0 || i >= kQuickMessageCount) return;
  ui::InputField* field = msgTextInputField[static_cast<size_t>(i)].get();
  if (!field) return;
  const ui::Text* label = msgText[static_cast<size_t>(i)].get();
  field->gameObject().SetActive(true);
  field->SetText(label ? label->text : std::string());
  field->ActivateInputField();
  SetText(msgEditButtonText[static_cast<size_t>(i)], "Save");
}

void MenuSettings::SaveMessage(int i) {
  if (i < 0 || i >= kQuickMessageCount) return;
  ui::InputField* field = msgTextInputField[static_cast<size_t>(i)].get();
  if (!field) return;
  const std::string text = field->text();
  SetText(msgText[static_cast<size_t>(i)], text);
  field->DeactivateInputField();
  field->gameObject().SetActive(false);
  field->SetText("");
  SetText(msgEditButtonText[static_cast<size_t>(i)], "Edit");
  auto& prefs = app().Service<PreferencesStore>();
  prefs.SetString(QuickChat::Key(i), text);
  prefs.Save();
}

void MenuSettings::ShowMyProfile() {
  PlayerData& p = app().Service<PlayerData>();
  if (ui::InputField* f = usernameInputfield.get()) f->SetText(p.userName);
  const std::string winRate = p.matchPlayed == 0 ? "--" : std::to_string(p.matchWins * 100 / p.matchPlayed) + "%";
  const std::string values[10] = {std::to_string(p.matchPlayed), std::to_string(p.matchWins), winRate,
                                  std::to_string(p.goals),       std::to_string(p.mvps),      std::to_string(p.firstGoal),
                                  std::to_string(p.fastestGoal), std::to_string(p.hattrick),  std::to_string(p.winningGoal),
                                  std::to_string(p.overtimeGoal)};
  for (size_t i = 0; i < infoTexts.size(); ++i) SetText(infoTexts[i], values[i]);
  p.myRank = p.CalculateLevel(p.goals, true);
  SetText(rankText, "Rank " + std::to_string(p.myRank));
  SetText(rankProgressText, std::to_string(p.goals) + " / " + std::to_string(p.GetNextLevelGoal()));
  if (ui::Slider* s = rankProgressSlider.get()) {
    s->SetMinValue(0.f);
    s->SetMaxValue(static_cast<float>(p.GetNextLevelGoal()));
    s->SetMinValue(static_cast<float>(p.GetCurrentLevelGoal()));
    s->SetValue(static_cast<float>(p.goals));
  }
}

void MenuSettings::ChangeUsername() {
  const std::string name = FieldText(usernameInputfield);
  const PlayerData& p = app().Service<PlayerData>();
  // a refusal says why instead of leaving the button dead
  if (name.empty() || name == p.userName) {
    ShowNotification(app(), "Type a new name first.");
    return;
  }
  if (p.diamonds < kUsernameChangeCost) {
    ShowNotification(app(), "A new name costs " + std::to_string(kUsernameChangeCost) + " diamonds; you have " +
                                std::to_string(p.diamonds) + ".");
    return;
  }
  StopRoutine(request_);
  request_ = StartRoutine(UpdateUsername(name));
}

void MenuSettings::CancelChangeUsername() {
  if (ui::InputField* f = usernameInputfield.get()) f->SetText(app().Service<PlayerData>().userName);
}

Routine MenuSettings::UpdateUsername(std::string newName) {
  ShowWaiting("Updating username, Please wait...");
  co_await Wait(kStepPause);
  PlayerData& p = app().Service<PlayerData>();
  const std::string url =
      WebServices::Query(UrlType::UpdateUsername, {{"Username", newName}, {"UserID", std::int64_t{p.userID}}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "MenuSettings_UpdateUsername", r.error);
    CancelChangeUsername();
  } else {
    const int status = WebServices::MatchStatus(
        r.text, {"Please provide Username and UserID", "Username Already Exists", "You dont have enough diamonds"});
    static constexpr const char* kMessages[] = {
        "Update Failed. Try again.", "Username already exists, please choose another...",
        "Something wrong. You don't have enought diamonds, please purchase some or earn."};
    if (status >= 0) {
      ShowWaiting(kMessages[status]);
      CancelChangeUsername();
    } else {
      ShowWaiting("Username changed to " + newName);
      p.userName = newName;
      p.diamonds -= kUsernameChangeCost;
      auto& prefs = app().Service<PreferencesStore>();
      prefs.SetString("Username", newName);
      prefs.Save();
      if (UserLogin* login = UserLogin::Instance()) login->ShowProfile();
      // The service knows players by user name: the reconnection carries the new one.
      if (ConnectionManager* connection = ConnectionManager::Instance()) {
        connection->InitNetwork();
        connection->isDisconnected = true;
        connection->Disconnect();
      }
    }
  }
  co_await Wait(kProfileMessageSeconds);
  if (MenuScreens* s = MenuScreens::Instance()) s->HideWaitingScreen();
}

void MenuSettings::CheckEmailAddress() {
  const std::string text = FieldText(emailInputfield);
  if (text.empty()) {
    SetText(emailWarningText, "Please provide E-Mail.");
    isEmailValid = false;
    ShowMark(emailValidations, Mark::Invalid);
    return;
  }
  ShowMark(emailValidations, Mark::Checking);
  SetText(emailWarningText, "Validating E-Mail.");
  isEmailValid = Validation::ValidateEmail(text);
  SetText(emailWarningText, isEmailValid ? "E-Mail is okay." : "E-Mail is not valid.");
  ShowMark(emailValidations, isEmailValid ? Mark::Valid : Mark::Invalid);
}

void MenuSettings::SendFeedBack() {
  const std::string message = FieldText(messageInputField);
  if (!isEmailValid || message.empty()) return;
  StopRoutine(request_);
  request_ = StartRoutine(FeedBackCall(FieldText(emailInputfield), message));
}

Routine MenuSettings::FeedBackCall(std::string email, std::string message) {
  ShowWaiting("Sending your message, Please wait...");
  co_await Wait(kStepPause);
  const std::string url = WebServices::Query(
      UrlType::FeedBack,
      {{"UserID", std::int64_t{app().Service<PlayerData>().userID}}, {"Mail", email}, {"Message", message}});
  // A long message, non-Latin text above all, outgrows a request line.
  HttpResult r = co_await WebServices::Submit(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "MenuSettings_FeedBackCall", r.error);
  } else {
    switch (WebServices::MatchStatus(r.text,
                                     {"Please provide UserID, Mail and Message", "Cannot send message. Try again later"})) {
      case 0: ShowWaiting("Submit Failed. Try again."); break;
      case 1: ShowWaiting("Can not send message. Try again later."); break;
      default:
        ShowWaiting("Your valuable feedback has been submitted successfully. Thank you.");
        if (ui::InputField* f = emailInputfield.get()) f->SetText("");
        if (ui::InputField* f = messageInputField.get()) f->SetText("");
        break;
    }
  }
  co_await Wait(kProfileMessageSeconds);
  if (MenuScreens* s = MenuScreens::Instance()) s->HideWaitingScreen();
}

void MenuSettings::RateUs() {
  Device& d = app().Service<Device>();
  OpenPage(d.IsAndroid() ? rateUsUrlAndroid : rateUsUrlIos, "the rating page");
}

void MenuSettings::Privacy() {
  Device& d = app().Service<Device>();
  OpenPage(d.IsAndroid() ? privacyPolicyUrlAndroid : privacyPolicyUrlIos, "the privacy policy");
}

void MenuSettings::OpenPage(const std::string& url, const std::string& what) {
  const OpenUrlResult r = app().Service<Device>().OpenURL(url);
  if (r == OpenUrlResult::Refused || r == OpenUrlResult::LaunchFailed) {
    ShowNotification(app(), "Nothing here can open " + what + ": " + url);
  }
}

}  // namespace zv::game
