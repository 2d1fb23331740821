#pragma once
// The menu's screen states and the overlays every menu screen shares: the waiting
// screen (connection and room operations), the second waiting screen (account and web
// operations, driven by Wait), the internet-error panel and the question before quitting. The connection manager of
// the menu takes these over as its own fields; until then the account screens reach them
// here.
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv::ui {
class Text;
}

namespace zv::game {

inline constexpr const char* kLoadingText = "Loading...";

class MenuScreens : public Component {
 public:
  static MenuScreens* Instance();

  Ref<GameObject> waitingScreen;
  Ref<ui::Text> waitingScreenText;
  Ref<GameObject> waitingScreen2;
  Ref<ui::Text> waitingScreen2Text;
  Ref<GameObject> internetErrorPanel;
  Ref<GameObject> mainScreen;
  Ref<GameObject> registrationPanel;
  // "Quit Zorvanes?" with Quit and Stay: the back key on the main screen asks first.
  Ref<GameObject> quitPanel;

  // Shows or hides the second waiting screen with `message`, or "Loading..." when empty.
  void Wait(bool isShow, const std::string& message = {});
  // The first waiting screen with a text; hiding it puts "Loading..." back.
  void ShowWaitingScreen(const std::string& text);
  void HideWaitingScreen();
  // Hides both waiting screens; the internet-error panel shows exactly while the device
  // has no network.
  void RetryInternet();
  // Registration panel or main screen.
  void ShowMainScreen(bool show);
  void AskToQuit(bool ask);
  // Ends the app.
  void QuitGame();

  static bool IsConnectedToInternet();
};

}  // namespace zv::game
