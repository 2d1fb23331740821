#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <set>
#include <string>
#include <vector>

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

// The summary without the wall clock, which is all that may differ between equal runs.
std::string Played(const std::string& out) {
  auto j = nlohmann::json::parse(out);
  j.erase("wallSeconds");
  return j.dump();
}

TEST(HeadlessMatch, TwoScriptedPlayersPlayToTheEnd) {
  SimRun r = RunSim("--humans 2 --seconds 400 --seed 3");
  ASSERT_EQ(r.status, 0) << r.out;
  auto j = nlohmann::json::parse(r.out);
  // 300 s of play: the match either ended or is in overtime, which only a draw starts.
  EXPECT_TRUE(j["complete"].get<bool>() || j["overtime"].get<bool>()) << r.out;
  EXPECT_GE(j["simulatedSeconds"].get<double>(), 300.0);
  ASSERT_EQ(j["participants"].size(), 2u);
  int goals = 0;
  for (auto& p : j["participants"]) goals += p["goals"].get<int>();
  // An own goal with no attacker near is nobody's.
  EXPECT_LE(goals, j["score"]["red"].get<int>() + j["score"]["blue"].get<int>());
  if (j["complete"].get<bool>() && !j["overtime"].get<bool>()) {
    EXPECT_NE(j["score"]["red"].get<int>(), j["score"]["blue"].get<int>()) << "a match decided in time has a winner";
  }
}

TEST(HeadlessMatch, OneSeedAlwaysPlaysTheSameMatchAndOthersDiffer) {
  struct Case {
    const char* args;
  };
  const Case seeds[] = {{"--seed 1"}, {"--seed 2"}, {"--seed 5"}};
  std::vector<std::string> played;
  for (const Case& c : seeds) {
    SimRun r = RunSim(std::string("--humans 2 --seconds 120 ") + c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    played.push_back(Played(r.out));
  }
  SimRun again = RunSim("--humans 2 --seconds 120 --seed 2");
  ASSERT_EQ(again.status, 0);
  EXPECT_EQ(Played(again.out), played[1]) << "the same seed played another match";
  EXPECT_FALSE(played[0] == played[1] && played[1] == played[2]) << "three seeds, one match";

  // The link's loss and delay follow the seed too.
  const std::string lossy = "--humans 2 --seconds 60 --delay 0.03 --jitter 0.02 --loss 0.1 --seed 4";
  SimRun a = RunSim(lossy), b = RunSim(lossy);
  ASSERT_EQ(a.status, 0);
  EXPECT_EQ(Played(a.out), Played(b.out));
}

// Bots with their weapons on the field: every shot, device and effect follows the seed,
// so a whole match replays to the same summary.
TEST(HeadlessMatch, BotsWithWeaponsReplayTheSameMatchFromOneSeed) {
  const std::string args = "--humans 0 --bots 8 --seconds 400 --seed 7";
  SimRun a = RunSim(args), b = RunSim(args);
  ASSERT_EQ(a.status, 0) << a.out;
  ASSERT_EQ(b.status, 0) << b.out;
  EXPECT_GT(nlohmann::json::parse(a.out)["weaponLaunchTotal"].get<int>(), 0) << "no weapon was fired: " << a.out;
  EXPECT_EQ(Played(a.out), Played(b.out));
}

TEST(HeadlessMatch, RefusesBadArgumentsWithAClearMessage) {
  struct Case {
    const char* args;
    const char* says;
  };
  const Case cases[] = {{"--humans 1", "two humans"},
                        {"--humans 1 --bots 2", "4, 6 or 8"},
                        {"--humans 0 --bots 9", "--bots"},
                        {"--humans abc", "'abc' is not a whole number"},
                        {"--humans 2.5", "'2.5' is not a whole number"},
                        {"--seconds -5", "--seconds"},
                        {"--loss 2", "--loss"}};
  for (const Case& c : cases) {
    const std::string cmd = std::string(ZV_SIM_EXE) + " " + c.args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[1024];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_NE(pclose(p), 0) << c.args;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << " said: " << out;
  }
}

int Goals(const nlohmann::json& j, bool bots) {
  int n = 0;
  for (auto& p : j["participants"]) {
    if (p["bot"].get<bool>() == bots) n += p["goals"].get<int>();
  }
  return n;
}

struct LobbyGoals {
  int bots = 0;
  int red = 0, blue = 0;
};

// One lobby run: the right people, no goal counted twice.
LobbyGoals CheckLobbyRun(const std::string& args, size_t humans, size_t bots) {
  SCOPED_TRACE(args);
  SimRun r = RunSim(args);
  EXPECT_EQ(r.status, 0) << r.out;
  if (r.status != 0) return {};
  auto j = nlohmann::json::parse(r.out);
  size_t botCount = 0;
  for (auto& p : j["participants"]) botCount += p["bot"].get<bool>();
  EXPECT_EQ(botCount, bots);
  EXPECT_EQ(j["participants"].size(), humans + bots);
  EXPECT_TRUE(j["complete"].get<bool>() || j["overtime"].get<bool>()) << r.out;
  const LobbyGoals goals{Goals(j, true), j["score"]["red"].get<int>(), j["score"]["blue"].get<int>()};
  // An own goal with no attacker near is nobody's; every other goal counts, bots' too.
  EXPECT_LE(goals.bots + Goals(j, false), goals.red + goals.blue);
  return goals;
}

TEST(HeadlessMatch, BotsFillTheRoomThroughTheLobbyAndScore) {
  // Two scripted strikers against two bots: the bots score in nearly every match.
  int scoredIn = 0;
  for (int seed = 1; seed <= 5; ++seed) {
    scoredIn += CheckLobbyRun("--humans 2 --bots 2 --seconds 400 --seed " + std::to_string(seed), 2, 2).bots > 0;
  }
  EXPECT_GE(scoredIn, 4) << "the bots scored against the strikers in only " << scoredIn << " of 5 matches";
  // Bots alone play whole matches with goals, and both sides score.
  LobbyGoals botsOnly;
  for (int seed = 1; seed <= 3; ++seed) {
    const LobbyGoals g = CheckLobbyRun("--humans 0 --bots 8 --seconds 400 --seed " + std::to_string(seed), 0, 8);
    EXPECT_GT(g.red + g.blue, 0) << "seed " << seed << ": no goal in a bots-only match";
    botsOnly.red += g.red;
    botsOnly.blue += g.blue;
  }
  EXPECT_GT(botsOnly.red, 0);
  EXPECT_GT(botsOnly.blue, 0);
}

// Every mix of humans and bots a room of 4, 6 or 8 takes, five seeds each: the match
// starts, every participant is on the field in the summary, half on each team, and the
// match plays its time out: it ends, or a draw goes to overtime. The runs go six at a
// time; each is bounded by its --seconds.
TEST(HeadlessMatch, EveryMixOfHumansAndBotsStartsListsEveryoneAndPlaysItsTime) {
#ifdef __SANITIZE_ADDRESS__
  // The checked build looks for memory faults in the start of each mix: one seed, and not
  // the whole match, which takes it many minutes.
  constexpr int kSeeds = 1;
  constexpr const char* kSeconds = "120";
  constexpr bool kWholeMatch = false;
#else
  constexpr int kSeeds = 5;
  constexpr const char* kSeconds = "480";
  constexpr bool kWholeMatch = true;
#endif
  struct Mix {
    int humans, bots, seed;
  };
  std::vector<Mix> mixes;
  for (int places : {4, 6, 8}) {
    for (int humans = 0; humans <= places; ++humans) {
      for (int seed = 1; seed <= kSeeds; ++seed) mixes.push_back({humans, places - humans, seed});
    }
  }
  auto args = [](const Mix& m) {
    return "--humans " + std::to_string(m.humans) + " --bots " + std::to_string(m.bots) + " --seconds " + kSeconds +
           " --seed " + std::to_string(m.seed);
  };
  constexpr size_t kAtOnce = 6;
  std::vector<SimRun> runs(mixes.size());
  for (size_t first = 0; first < mixes.size(); first += kAtOnce) {
    std::vector<std::future<SimRun>> batch;
    for (size_t i = first; i < std::min(mixes.size(), first + kAtOnce); ++i) {
      batch.push_back(std::async(std::launch::async, RunSim, args(mixes[i])));
    }
    for (size_t k = 0; k < batch.size(); ++k) runs[first + k] = batch[k].get();
  }
  int ended = 0;
  for (size_t i = 0; i < mixes.size(); ++i) {
    const Mix& m = mixes[i];
    SCOPED_TRACE(args(m));
    ASSERT_EQ(runs[i].status, 0) << "did not start: " << runs[i].out;
    auto j = nlohmann::json::parse(runs[i].out);
    std::set<std::string> names;
    int bots = 0, red = 0, blue = 0;
    for (auto& p : j["participants"]) {
      names.insert(p["name"].get<std::string>());
      bots += p["bot"].get<bool>();
      red += p["team"] == "red";
      blue += p["team"] == "blue";
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(m.humans + m.bots)) << "participants listed: " << j["participants"].dump();
    EXPECT_EQ(bots, m.bots);
    EXPECT_EQ(red, blue);
    if (kWholeMatch) {
      EXPECT_TRUE(j["complete"].get<bool>() || j["overtime"].get<bool>()) << "the regulation time did not run out";
    }
    ended += j["complete"].get<bool>();
  }
  // How many ended outright rather than in an overtime still running, for the log.
  std::printf("%d of %zu matches ended within the time given\n", ended, mixes.size());
}

}  // namespace
