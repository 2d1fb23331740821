// A human who leaves a match in a room with bots hands his place to a bot: every client
// still in the room shows the same new bot, of the leaver's team, spawned where he stood,
// and it plays; also when the master leaves, or another player and the master leave at
// once. A password room gets no bot, and its empty-team rule still ends the match.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "characters/ai_controller.h"
#include "match/field/match_rules.h"
#include "match/field/player_id.h"
#include "match/game_controller.h"
#include "platform/core/scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "rooms/lobby_fleet.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"

namespace zv::game {
namespace {

using test::LobbyFleet;

bool InMatch(LobbyFleet& f, int i) {
  return f.With(i, [&] { return f.app(i).scene().name() == "GameScene" && GameController::Instance(); });
}
bool Started(LobbyFleet& f, int i) {
  return InMatch(f, i) && f.With(i, [] { return GameController::Instance()->isStart; });
}
std::vector<AIParticipant> Bots(LobbyFleet& f, int i) {
  return f.With(i, [] { return RoomAIList::aiList(); });
}
int OwnSpawn(LobbyFleet& f, int i) {
  return f.With(i, [] { return RoomLink::Player(RoomLink::LocalActor(), vocab::player::SpawnIndex, -1); });
}
Team OwnTeam(LobbyFleet& f, int i) {
  return f.With(i, [] { return RoomLink::PlayerTeam(RoomLink::LocalActor()); });
}
// Client i's copy of the bot with this name, if it has one.
GameObject* BotCharacter(LobbyFleet& f, int i, const std::string& name) {
  return f.With(i, [&]() -> GameObject* {
    for (AIController* ai : f.app(i).scene().FindObjectsOfType<AIController>(true)) {
      const PlayerID* id = ai->GetComponent<PlayerID>();
      if (id && id->playerName == name) return &ai->gameObject();
    }
    return nullptr;
  });
}
// Apart on the pitch, heights aside.
float Apart(Vec3 a, Vec3 b) {
  a.y = b.y = 0.f;
  return Distance(a, b);
}
Vec3 SpawnPoint(LobbyFleet& f, int i, int spawn) {
  return f.With(i, [&] { return GameController::Instance()->playerSpawnPoints[static_cast<size_t>(spawn)].position; });
}

// Players named `names` (the first hosts) in one room, the given ones on blue, all ready,
// stepped until every client's match has begun and play is under way.
void PlayTogether(LobbyFleet& f, const std::vector<std::string>& names, const std::set<int>& blue,
                  const std::string& password) {
  for (const std::string& n : names) f.Add(n);
  const std::string room = password.empty() ? names[0] : "Locked";
  f.With(0, [&] {
    ConnectionManager* cm = ConnectionManager::Instance();
    if (password.empty()) {
      cm->Host(0);
      return;
    }
    cm->roomNameInputField->SetText(room);
    cm->roomPasswordInputField->SetText(password);
    cm->maxPlayersText->text = std::to_string(names.size());
    cm->SetMatchMakingType(MatchMakingType::Custom);
    cm->CreateRoom();
  });
  ASSERT_TRUE(f.StepUntil([&] { return f.net(0).InRoom(); }, 5.0));
  for (int i = 1; i < f.size(); ++i) f.With(i, [&] { ConnectionManager::Instance()->JoinRoom(room, password); });
  ASSERT_TRUE(f.StepUntil([&] {
    for (int i = 0; i < f.size(); ++i) {
      if (!f.net(i).InRoom()) return false;
    }
    return true;
  }, 5.0));
  for (int i : blue) f.With(i, [] { ConnectionManager::Instance()->ChangeTeam(); });
  f.Step(10);
  for (int i = 0; i < f.size(); ++i) f.With(i, [] { ConnectionManager::Instance()->ChangeReadyStatus(); });
  ASSERT_TRUE(f.StepUntil([&] {
    for (int i = 0; i < f.size(); ++i) {
      if (!Started(f, i)) return false;
    }
    return true;
  }, 40.0));
  f.Advance(4.0);  // past "GO"
}

TEST(LeaverBots, ABotOfTheLeaversTeamTakesHisPlaceOnEveryClientAndPlays) {
  struct Case {
    const char* name;
    std::vector<int> leavers;  // in order, a few frames apart; client 0 hosts (the master)
    bool afterGoal = false;    // the master has moved the leavers' spawn points on, as a goal does
  };
  const Case cases[] = {
      {"another player leaves", {1}},
      {"another player leaves after a goal moved his spawn point", {1}, true},
      {"the master leaves", {0}},
      {"another player, then the master at once", {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LobbyFleet f;
    // Duo: Anna and Bert red, Cleo blue, and one blue bot from the lobby.
    PlayTogether(f, {"Anna", "Bert", "Cleo"}, {2}, "");
    if (HasFatalFailure()) return;
    ASSERT_EQ(Bots(f, 2).size(), 1u);
    if (c.afterGoal) {
      for (int who : c.leavers) {
        const int actor = f.With(who, [] { return RoomLink::LocalActor(); });
        const int next = NextPlayerSpawnIndex(OwnSpawn(f, who), OwnTeam(f, who));
        f.With(0, [&] { RoomLink::SetPlayerProperties(actor, {Prop(vocab::player::SpawnIndex, int32_t(next))}); });
        ASSERT_TRUE(f.StepUntil([&] { return OwnSpawn(f, who) == next; }, 2.0));
      }
    }
    std::vector<Team> teams;
    std::vector<int> spawns;
    for (int who : c.leavers) {
      teams.push_back(OwnTeam(f, who));
      spawns.push_back(OwnSpawn(f, who));
    }
    for (int who : c.leavers) {
      f.With(who, [] { GameController::Instance()->Quit(); });
      f.Step(2);
    }
    std::vector<int> stay;
    for (int i = 0; i < f.size(); ++i) {
      if (std::find(c.leavers.begin(), c.leavers.end(), i) == c.leavers.end()) stay.push_back(i);
    }
    const size_t expected = 1 + c.leavers.size();
    // Every stayer sees the new bots; where each copy first shows is kept.
    std::map<std::pair<int, std::string>, Vec3> firstSeen;
    auto allSeen = [&] {
      for (int i : stay) {
        const std::vector<AIParticipant> bots = Bots(f, i);
        if (bots.size() < expected) return false;
        for (size_t b = 1; b < bots.size(); ++b) {
          GameObject* bot = BotCharacter(f, i, bots[b].nickName);
          if (!bot) return false;
          firstSeen.try_emplace({i, bots[b].nickName}, bot->transform().position());
        }
      }
      return true;
    };
    ASSERT_TRUE(f.StepUntil(allSeen, 5.0)) << "no bot took the leaver's place on every client";
    f.Advance(1.0);  // nothing more comes
    const std::vector<AIParticipant> reference = Bots(f, stay[0]);
    ASSERT_EQ(reference.size(), expected) << "one bot per leaver, no more";
    std::multiset<std::pair<Team, int>> owed, given;
    for (size_t k = 0; k < c.leavers.size(); ++k) owed.insert({teams[k], spawns[k]});
    for (size_t b = 1; b < reference.size(); ++b) given.insert({reference[b].team, reference[b].spawnIndex});
    EXPECT_EQ(given, owed) << "the leavers' teams and spawn points";
    for (int i : stay) {
      EXPECT_EQ(Bots(f, i), reference) << "client " << i << " shows other bots";
      for (size_t b = 1; b < reference.size(); ++b) {
        // The master spawns it where it belongs; elsewhere a copy may glide before its first state.
        if (f.net(i).IsMasterClient()) {
          const Vec3 spawn = SpawnPoint(f, i, reference[b].spawnIndex);
          EXPECT_LT(Apart(firstSeen.at({i, reference[b].nickName}), spawn), 1.5f) << "spawned away from its place";
        }
        const PlayerID* id = BotCharacter(f, i, reference[b].nickName)->GetComponent<PlayerID>();
        EXPECT_EQ(id->team, reference[b].team) << "client " << i;
      }
      EXPECT_FALSE(f.With(i, [] { return GameController::Instance()->isQuit; })) << "no team is empty";
    }
    f.Advance(3.0);
    for (int i : stay) {
      for (size_t b = 1; b < reference.size(); ++b) {
        const Vec3 now = BotCharacter(f, i, reference[b].nickName)->transform().position();
        EXPECT_GT(Apart(now, firstSeen.at({i, reference[b].nickName})), 1.0f)
            << "client " << i << ": the new bot stands still";
      }
    }
  }
}

TEST(LeaverBots, APasswordRoomGetsNoBotAndItsEmptyTeamStillEndsTheMatch) {
  LobbyFleet f;
  // Anna and Bert red, Cleo and Dora blue; no bots in a locked room.
  PlayTogether(f, {"Anna", "Bert", "Cleo", "Dora"}, {2, 3}, "pw");
  if (HasFatalFailure()) return;
  f.With(2, [] { GameController::Instance()->Quit(); });
  f.Advance(4.0);
  for (int i : {0, 1, 3}) {
    EXPECT_TRUE(Bots(f, i).empty()) << "client " << i;
    EXPECT_FALSE(f.With(i, [] { return GameController::Instance()->isQuit; })) << "blue still has Dora";
  }
  f.With(3, [] { GameController::Instance()->Quit(); });
  ASSERT_TRUE(f.StepUntil([&] {
    return f.With(0, [] { return GameController::Instance()->isQuit; }) &&
           f.With(1, [] { return GameController::Instance()->isQuit; });
  }, 3.0)) << "blue is empty: the match ends";
  EXPECT_TRUE(Bots(f, 0).empty());
}

}  // namespace
}  // namespace zv::game
