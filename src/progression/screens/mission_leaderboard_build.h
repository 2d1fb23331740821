#pragma once
// The main menu's daily mission panel and leaderboard screen, with the leaderboard's row
// template.
namespace zv {
class GameObject;
class Scene;
}  // namespace zv

namespace zv::game {

class DailyMissionManager;
class LeaderboardManager;

void BuildDailyMissionScreen(Scene& s, GameObject& canvas, DailyMissionManager& missions);
void BuildLeaderboardScreen(Scene& s, GameObject& canvas, LeaderboardManager& board);
// The row template "LeaderboardItem", registered once per app.
void RegisterLeaderboardItemTemplate(Scene& s);

}  // namespace zv::game
