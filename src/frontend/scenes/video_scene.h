#pragma once
// The start-up scene: checks this build's version against the backend, then loads the
// main menu; a newer backend version shows the update pop-up, an unreachable backend a
// message with a retry.
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv::ui {
class Text;
}

namespace zv::game {

// The version check passes; the menu follows after this pause.
inline constexpr double kVersionPassedPause = 1.5;
inline constexpr const char* kServerUnreachableText =
    "Cannot reach the game server.\nCheck your connection and try again.";
inline constexpr const char* kCheckingVersionText = "Checking for updates...";

class VideoScene : public Component {
 public:
  static VideoScene* Instance();

  double appVersion = 0.0;
  Ref<GameObject> updatePopUp;
  std::string updateAndroidURL, updateIOSURL;
  // The message and retry button shown when the backend does not answer with a version.
  Ref<GameObject> unreachablePanel;
  Ref<ui::Text> statusText;

  void UpdateVersion();
  // Runs the version check again (the unreachable panel's button).
  void Retry();
  bool checking() const { return IsRunning(check_); }

 protected:
  void Start() override;

 private:
  Routine CheckVersion();
  RoutineId check_;
};

}  // namespace zv::game
