#include "rooms/menu_screens.h"

#include "platform/core/app.h"
#include "platform/device/device.h"
#include "platform/ui/text.h"

namespace zv::game {

namespace {
void SetActive(Ref<GameObject>& obj, bool on) {
  if (GameObject* o = obj.get()) o->SetActive(on);
}
void SetText(Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}
}  // namespace

MenuScreens* MenuScreens::Instance() { return SceneInstance<MenuScreens>(); }

bool MenuScreens::IsConnectedToInternet() {
  App* app = App::Current();
  // Without a running app this reports no connection, so RetryInternet then shows the error panel.
  return app && app->Service<Device>().IsReachable();
}

void MenuScreens::Wait(bool isShow, const std::string& message) {
  SetActive(waitingScreen2, isShow);
  // The text is set on hiding too, so Wait(false) puts the loading text back.
  SetText(waitingScreen2Text, message.empty() ? kLoadingText : message);
}

void MenuScreens::ShowWaitingScreen(const std::string& text) {
  SetText(waitingScreenText, text);
  SetActive(waitingScreen, true);
}

void MenuScreens::HideWaitingScreen() {
  SetActive(waitingScreen, false);
  SetText(waitingScreenText, kLoadingText);
}

void MenuScreens::RetryInternet() {
  SetActive(waitingScreen, false);
  SetActive(waitingScreen2, false);
  SetActive(internetErrorPanel, !IsConnectedToInternet());
}

void MenuScreens::ShowMainScreen(bool show) {
  SetActive(mainScreen, show);
  // The two panels are always set to opposite states.
  SetActive(registrationPanel, !show);
}

void MenuScreens::AskToQuit(bool ask) { SetActive(quitPanel, ask); }

void MenuScreens::QuitGame() {
  SetActive(quitPanel, false);
  app().Service<Device>().Quit();
}

}  // namespace zv::game
