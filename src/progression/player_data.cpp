#include "progression/player_data.h"

#include "platform/store/preferences_store.h"

namespace zv::game {

PlayerData& PlayerData::Instance() { return App::Current()->Service<PlayerData>(); }

void PlayerData::MissionProgress(int id) {
  missionCalls_.push_back(id);
  if (id == dailyMissionId) ++dailyMissionAmount;
}

void PlayerData::ResetMission(int id) {
  if (id != dailyMissionId) return;
  dailyMissionAmount = 0;
  App::Current()->Service<PreferencesStore>().SetInt("DailyMissionData", 0);
}

}  // namespace zv::game
