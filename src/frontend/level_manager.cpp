#include "frontend/level_manager.h"

#include <random>

#include "platform/core/app.h"
#include "platform/ui/text.h"
#include "rooms/room_link.h"

namespace zv::game {

const std::array<const char*, 24> kLoadingTips = {
    "Playing with team is a good way to level up faster.",
    "Try to score as many goals, to rank up faster.",
    "Create private lobby and play with friends.",
    "Search and add new friends with username.",
    "Black Hole is very powerful in very close distance.",
    "Use Vicious Bond to steal ball from enemies.",
    "Refer your friends and unlock Goblin for free.",
    "Watch video and earn Diamonds and XP for free.",
    "Phantom Rush requires some accuracy, use it on your own.",
    "You can change your username using Diamonds.",
    "Sometimes Blast Off! is very dredful or very powerful in some situations.",
    "Need some time to recall ? use Borrowed Time and get the ball.",
    "Want to push the ball further as you strike ? use Overcharge.",
    "Complete Daily Missions to get small amount of XP and Diamonds as rewards.",
    "Tired of getting some shitty enemies ? use Dark Rift and tell them who is the boss but beware of consequences.",
    "An exact timed Reverse Polarity can save you some times from being lost.",
    "Stick to the wall and press jump infinite times to get up higher.",
    "Create a Diversion for your enemy and confuse them.",
    "Greedy Greedy Greedy, Hahahaha, !!!????Greevil's Greed",
    "Get creative with a variety of custom quick chat options in the settings.",
    "Looking for some extra treasure ? you are going for Diamond Lust.",
    "Tap on the character in the main menu and have some fun.",
    "You can add friends directly from the score panel.",
    "Wow! is that a Lighting Speed ? Yeah! Spirit Fury is like flash.",
};

namespace {
// Tips are drawn from the app's own source, seeded per app so runs differ.
class TipDraw : public AppService {
 public:
  explicit TipDraw(App&) : rng_(std::random_device{}()) {}
  // The distribution includes both ends, hence the minus one: 24 tips give indexes 0 to 23.
  size_t Next() { return std::uniform_int_distribution<size_t>(0, kLoadingTips.size() - 1)(rng_); }

 private:
  std::mt19937 rng_;
};
}  // namespace

LevelManager* LevelManager::Instance() { return SceneInstance<LevelManager>(); }

void LevelManager::Load(const std::string& levelName, bool isGameScene) {
  // Without a manager the load begins with no screen and no pause; a plain load with no current
  // App does nothing.
  if (LevelManager* lm = Instance()) {
    lm->LoadLevel(levelName, isGameScene);
  } else if (isGameScene) {
    RoomLink::LoadNetworkedScene(levelName);
  } else if (App* app = App::Current()) {
    app->LoadScene(levelName);
  }
}

void LevelManager::Start() {
  // A show asked for in the scene's first frame, before this start, stands.
  if (GameObject* screen = loadingScreen.get(); screen && !shownEarly_) screen->SetActive(false);
  // From here on, ShowLoadingScreen no longer counts as early.
  started_ = true;
  isLevelLoadingComplete = false;
}

void LevelManager::ShowLoadingScreen() {
  // A call before Start sets this, and Start then leaves the screen on instead of hiding it.
  shownEarly_ = !started_;
  if (GameObject* screen = loadingScreen.get()) screen->SetActive(true);
  if (ui::Text* t = tipText.get()) t->text = kLoadingTips[app().Service<TipDraw>().Next()];
}

void LevelManager::LoadLevel(const std::string& name, bool isGameScene) {
  if (loading_) return;
  loading_ = true;
  levelName = name;
  ShowLoadingScreen();
  // What the room sends for the match meanwhile waits for the match scene.
  if (isGameScene) RoomLink::HoldForNetworkedScene();
  StartRoutine([](LevelManager& self, bool networked) -> Routine {
    co_await WaitRealtime(kMinLoadingScreenSeconds);
    // The new scene replaces this one, loading screen and all, at the start of a frame.
    if (networked) {
      RoomLink::LoadNetworkedScene(self.levelName);
    } else {
      self.app().LoadScene(self.levelName);
    }
    self.isLevelLoadingComplete = true;
  }(*this, isGameScene));
}

}  // namespace zv::game
