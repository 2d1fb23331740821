#pragma once
// Switches scenes behind a loading screen with a random gameplay tip; the match is
// entered through the room service's networked load, which holds match messages until
// the scene exists.
#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv::ui {
class Text;
}

namespace zv::game {

inline constexpr const char* kVideoSceneName = "VideoScene";
inline constexpr const char* kMainMenuSceneName = "MainMenu";
inline constexpr const char* kGameSceneName = "GameScene";
// Loads here take a frame; the tip stays up this long so that it can be read.
inline constexpr double kMinLoadingScreenSeconds = 1.5;

extern const std::array<const char*, 24> kLoadingTips;

class LevelManager : public Component {
 public:
  static LevelManager* Instance();
  // Through the scene's LevelManager, or a plain load when the scene has none.
  static void Load(const std::string& levelName, bool isGameScene);

  Ref<GameObject> loadingScreen;
  Ref<ui::Text> tipText;
  std::string levelName;
  bool isLevelLoadingComplete = false;
  std::string MainMenu = kMainMenuSceneName, GameScene = "GameScene", VideoScene = kVideoSceneName;

  void LoadLevel(const std::string& levelName, bool isGameScene);
  // The loading screen with a fresh tip, without a load (it stays until the scene goes).
  void ShowLoadingScreen();
  bool loading() const { return loading_; }

 protected:
  void Start() override;

 private:
  bool loading_ = false;
  bool shownEarly_ = false;
  bool started_ = false;
};

}  // namespace zv::game
