#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

struct SimRun {
  int status = -1;
  std::string out;
};

SimRun RunSim(const std::string& args) {
  SimRun r;
  const std::string cmd = std::string(ZV_SIM_EXE) + " " + args + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  r.status = pclose(p);
  return r;
}

TEST(HeadlessMatch, TwoScriptedPlayersPlayToTheEnd) {
  SimRun r = RunSim("--humans 2 --seconds 400 --seed 3");
  ASSERT_EQ(r.status, 0) << r.out;
  auto j = nlohmann::json::parse(r.out);
  // 300 s of play: the match either ended on unequal scores or went on into overtime.
  EXPECT_TRUE(j["complete"].get<bool>() || j["overtime"].get<bool>()) << r.out;
  EXPECT_GE(j["simulatedSeconds"].get<double>(), 300.0);
  ASSERT_EQ(j["participants"].size(), 2u);
  int goals = 0;
  for (auto& p : j["participants"]) goals += p["goals"].get<int>();
  EXPECT_EQ(goals, j["score"]["red"].get<int>() + j["score"]["blue"].get<int>()) << "every goal has a scorer here";
  if (j["complete"].get<bool>()) {
    EXPECT_NE(j["score"]["red"].get<int>(), j["score"]["blue"].get<int>()) << "nobody left, so only a decided match ends";
  } else {
    EXPECT_EQ(j["score"]["red"].get<int>(), j["score"]["blue"].get<int>()) << "overtime follows a draw";
  }
}

TEST(HeadlessMatch, RefusesBadArguments) {
  EXPECT_NE(RunSim("--humans 1").status, 0);
  EXPECT_NE(RunSim("--seconds -5").status, 0);
  EXPECT_NE(RunSim("--humans 1 --bots 2").status, 0) << "three places is no room size";
  EXPECT_NE(RunSim("--humans 0 --bots 9").status, 0);
}

int Goals(const nlohmann::json& j, bool bots) {
  int n = 0;
  for (auto& p : j["participants"]) {
    if (p["bot"].get<bool>() == bots) n += p["goals"].get<int>();
  }
  return n;
}

// One lobby run: the right people, every goal somebody's. Returns the bots' goals.
int CheckLobbyRun(const std::string& args, size_t humans, size_t bots) {
  SCOPED_TRACE(args);
  SimRun r = RunSim(args);
  EXPECT_EQ(r.status, 0) << r.out;
  if (r.status != 0) return 0;
  auto j = nlohmann::json::parse(r.out);
  size_t botCount = 0;
  for (auto& p : j["participants"]) botCount += p["bot"].get<bool>();
  EXPECT_EQ(botCount, bots);
  EXPECT_EQ(j["participants"].size(), humans + bots);
  EXPECT_TRUE(j["complete"].get<bool>() || j["overtime"].get<bool>()) << r.out;
  const int score = j["score"]["red"].get<int>() + j["score"]["blue"].get<int>();
  EXPECT_EQ(Goals(j, true) + Goals(j, false), score) << "every goal is somebody's, bots' too";
  return Goals(j, true);
}

TEST(HeadlessMatch, BotsFillTheRoomThroughTheLobbyAndScore) {
  // Two scripted strikers against two bots: over five seeds the bots score.
  int botGoals = 0;
  for (int seed = 1; seed <= 5; ++seed) {
    botGoals += CheckLobbyRun("--humans 2 --bots 2 --seconds 400 --seed " + std::to_string(seed), 2, 2);
  }
  EXPECT_GT(botGoals, 0) << "the bots never scored against the strikers";
  // Bots alone play a whole match and score.
  EXPECT_GT(CheckLobbyRun("--humans 0 --bots 8 --seconds 400 --seed 2", 0, 8), 0);
}

}  // namespace
