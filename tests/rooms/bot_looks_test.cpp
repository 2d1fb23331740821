// Bots filled by the lobby's master look the same on every client of the match: each copy
// of a bot shows the one look of its room record, whoever is master.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "characters/ai_controller.h"
#include "match/field/player_id.h"
#include "rooms/lobby_fleet.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using test::LobbyFleet;

// The looks a player of client i sees: bot name -> the indexes of the shown skins.
std::map<std::string, std::vector<int>> ShownLooks(LobbyFleet& f, int i) {
  return f.With(i, [&] {
    std::map<std::string, std::vector<int>> out;
    for (AIModification* mod : f.app(i).scene().FindObjectsOfType<AIModification>(true)) {
      auto* id = mod->GetComponent<PlayerID>();
      if (!id || id->playerName.empty()) continue;
      std::vector<int>& shown = out[id->playerName];
      for (size_t s = 0; s < mod->playerSkins.size(); ++s) {
        GameObject* skin = mod->playerSkins[s].get();
        if (skin && skin->activeInHierarchy()) shown.push_back(static_cast<int>(s));
      }
    }
    return out;
  });
}

// The looks the room's records give: bot name -> its character.
std::map<std::string, std::vector<int>> RecordLooks(LobbyFleet& f, int i) {
  return f.With(i, [] {
    std::map<std::string, std::vector<int>> out;
    for (const AIParticipant& b : RoomAIList::aiList()) out[b.nickName] = {b.characterIndex};
    return out;
  });
}

TEST(BotLooks, EveryClientShowsEachLobbyBotWithTheLookOfItsRecord) {
  LobbyFleet f;
  f.Add("Anna");
  f.With(0, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return f.net(0).InRoom(); }, 5.0));
  f.Add("Bert");
  f.With(1, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return f.net(1).InRoom(); }, 10.0));
  for (int i = 0; i < 2; ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  ASSERT_TRUE(f.StepUntil([&] { return ShownLooks(f, 0).size() == 2 && ShownLooks(f, 1).size() == 2; }, 60.0));
  f.Advance(1.0);
  const int master = f.With(0, [] { return RoomLink::IsMasterClient(); }) ? 0 : 1;
  const auto records = RecordLooks(f, master);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(RecordLooks(f, 1 - master), records) << "both clients keep the same bot records";
  EXPECT_EQ(ShownLooks(f, master), records);
  EXPECT_EQ(ShownLooks(f, 1 - master), records) << "the other client shows each bot's own look, and only it";
}

}  // namespace
}  // namespace zv::game
