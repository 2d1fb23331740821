#pragma once
// The leaderboard screen: the backend's top players by wins, goals or MVP awards, rows
// reused across refreshes by user id, and the local player's own row with its place.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"

namespace zv::ui {
class Image;
class ScrollRect;
class Text;
}  // namespace zv::ui

namespace zv::game {

class LeaderboardItem;

struct LeaderboardRow {
  int userID = 0;
  std::string username;
  int matchPlayed = 0, goals = 0, mvp = 0, wins = 0;
};

// The rows of a "TopPlayers.php" reply in place order; nothing when the reply is not a
// JSON array of objects. An element without a readable "UserID" is skipped (it could
// not be keyed); other missing numbers read as 0.
std::optional<std::vector<LeaderboardRow>> ReadLeaderboardRows(std::string_view reply);

class LeaderboardManager : public Component {
 public:
  static LeaderboardManager* Instance();

  std::string sortString = "Wins";
  std::map<int, Ref<LeaderboardItem>> leaderboardItems;
  Ref<LeaderboardItem> myLeaderboardItem;
  Ref<ui::Image> winButtonBG, goalsButtonBG, mvpButtonBG;
  Ref<ui::Text> winButtonText, goalsButtonText, mvpButtonText;
  std::string leaderboardItemTemplate = "LeaderboardItem";
  Ref<ui::ScrollRect> leaderboardList;
  Ref<GameObject> leaderboardScreen;

  void OpenLeaderboard();
  void CloseLeaderboard();
  // Sets the order, restyles the tabs and refreshes the list.
  void FetchDetails(const std::string& sort);

  bool refreshing() const { return IsRunning(refresh_); }

 private:
  void StyleTabs();
  Routine GetLeaderboardData();
  LeaderboardItem* RowFor(const LeaderboardRow& row);

  RoutineId refresh_;
};

}  // namespace zv::game
