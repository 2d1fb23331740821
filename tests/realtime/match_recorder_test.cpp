// The room server's record of a match: who took part, the goals and scores the master
// relayed, and what the clients' results panels said, merged into what the backend pays.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "realtime/fake_outbox.h"

using namespace zv::wire;
using zv::realtime::PeerId;
using zv::realtime::testing::ServerFixture;

namespace {

constexpr uint8_t kReport = 5;
constexpr int32_t kRed = 1, kBlue = 2;

struct RecordSink : zv::realtime::MatchRecordSink {
  std::vector<nlohmann::json> records;
  void Deliver(std::string json) override { records.push_back(nlohmann::json::parse(json)); }
};

struct Figures {
  int wins = 0, goals = 0, mvp = 0, winningGoal = 0;
};

Value PlayerEntry(const std::string& name, const Figures& f) {
  return Value(Map{{"name", Value(name)},         {"wins", Value(f.wins)},
                   {"goals", Value(f.goals)},     {"mvp", Value(f.mvp)},
                   {"firstGoal", Value(0)},       {"fastestGoal", Value(0)},
                   {"hattrick", Value(0)},        {"winningGoal", Value(f.winningGoal)},
                   {"overtimeGoal", Value(0)}});
}

// Ann (master) and Ben play red, Cid blue; each has a character, the master a bot.
class MatchRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto config = ServerFixture::Config();
    config.rules.matchRecords = &sink;
    f = std::make_unique<ServerFixture>(std::move(config));
    const char* names[] = {"ann", "ben", "cid"};
    for (PeerId p = 1; p <= 3; ++p) {
      f->Connect(p, names[p - 1]);
      if (p == 1) {
        f->Create(1, "r");
      } else {
        f->Join(p, "r");
      }
      f->Send(p, SetProperties{int32_t(p), {{"team", Value(Byte{uint8_t(p == 3 ? kBlue : kRed)})}}});
      ObjectInfo character;
      character.viewId = int32_t(p) * kViewIdsPerActor + 1;
      character.templateName = "Player";
      f->Send(p, Instantiate{character});
    }
    ObjectInfo bot;
    bot.viewId = 500;
    bot.templateName = "AI";
    bot.roomObject = true;
    f->Send(1, Instantiate{bot});
    f->Send(1, SetProperties{0, {{"StartTime", Value(1.5)}}});
  }
  // The master's goal call for the character of `actor` (0: the bot).
  void Goal(int actor) {
    const int32_t scorer = actor ? actor * kViewIdsPerActor + 1 : 500;
    f->Send(1, Rpc{7, "Goal", Array{Value(scorer), Value("x")}, int32_t(RpcTarget::All)});
  }
  void Scores(int red, int blue) {
    f->Send(1, SetProperties{0, {{"RedTeamScore", Value(red)}, {"BlueTeamScore", Value(blue)}}});
  }
  void Report(PeerId from, int team, const std::vector<std::pair<std::string, Figures>>& players) {
    Array list;
    for (const auto& [name, fig] : players) list.push_back(PlayerEntry(name, fig));
    Map report{{"team", Value(team)}, {"doubleXP", Value(0)},     {"character", Value(3)},
               {"quit", Value(false)}, {"complete", Value(true)}, {"players", Value(std::move(list))}};
    f->Send(from, RaiseEvent{Byte{kReport}, Value(Array{Value(std::move(report))}), int32_t(ReceiverGroup::All), 0});
  }
  nlohmann::json Player(const std::string& user) {
    for (const auto& p : sink.records.at(0)["players"]) {
      if (p["user"] == user) return p;
    }
    return {};
  }

  RecordSink sink;
  std::unique_ptr<ServerFixture> f;
};

// Red won 2-1: Ann scored twice (the second the winner), Cid once, the bot not at all.
TEST_F(MatchRecordTest, TheReportsAgreedFiguresMakeTheRecordOnceEveryoneReported) {
  Goal(1);
  Goal(3);
  Goal(1);
  Goal(0);
  Scores(2, 1);
  const Figures annOnRed{1, 2, 1, 1}, annOnBlue{1, 2, 1, 0}, ben{1, 0, 0, 0}, cid{0, 1, 0, 0};
  Report(1, kRed, {{"ann", annOnRed}, {"ben", ben}, {"cid", cid}});
  Report(2, kRed, {{"ann", annOnRed}, {"ben", ben}, {"cid", cid}});
  EXPECT_TRUE(sink.records.empty()) << "Cid has not reported yet";
  // A blue panel does not credit red's winning goal: red's own panels speak for it.
  Report(3, kBlue, {{"ann", annOnBlue}, {"ben", ben}, {"cid", cid}});
  ASSERT_EQ(sink.records.size(), 1u);
  const auto& r = sink.records[0];
  EXPECT_EQ(r["redScore"], 2);
  EXPECT_EQ(r["blueScore"], 1);
  EXPECT_EQ(r["flagged"], false);
  ASSERT_EQ(r["players"].size(), 3u);
  struct Row {
    const char* user;
    int wins, goals, mvp, winningGoal;
  };
  for (const Row& row : {Row{"ann", 1, 2, 1, 1}, Row{"ben", 1, 0, 0, 0}, Row{"cid", 0, 1, 0, 0}}) {
    nlohmann::json p = Player(row.user);
    EXPECT_EQ(p["wins"], row.wins) << row.user;
    EXPECT_EQ(p["goals"], row.goals) << row.user;
    EXPECT_EQ(p["mvp"], row.mvp) << row.user;
    EXPECT_EQ(p["winningGoal"], row.winningGoal) << row.user;
    EXPECT_EQ(p["flagged"], false) << row.user;
    EXPECT_EQ(p["character"], 3);
  }
  for (PeerId p = 1; p <= 3; ++p) {
    for (auto& m : f->out.inbox[p]) {
      if (auto* e = std::get_if<Event>(&m)) {
        EXPECT_NE(e->code.value, kReport) << "a report reached a client";
      }
    }
  }
  Report(1, kRed, {{"ann", annOnRed}});
  EXPECT_EQ(sink.records.size(), 1u) << "one record per match";
}

// Where the reports differ the master's figures count, and goals and the win are always
// the relayed ones; every such player is flagged.
TEST_F(MatchRecordTest, DisagreementsTakeTheMastersFiguresAndTheRelayedGoalsAndAreFlagged) {
  Goal(3);
  Scores(0, 1);
  const Figures lost{0, 0, 0, 0};
  Report(1, kRed, {{"ann", lost}, {"ben", lost}, {"cid", {1, 1, 1, 0}}});
  Report(2, kRed, {{"ann", lost}, {"ben", {1, 5, 1, 1}}, {"cid", {1, 1, 1, 0}}});  // Ben's own panel lies
  Report(3, kBlue, {{"ann", lost}, {"ben", lost}, {"cid", {1, 4, 1, 0}}});       // so does Cid's
  ASSERT_EQ(sink.records.size(), 1u);
  nlohmann::json ben = Player("ben"), cid = Player("cid"), ann = Player("ann");
  EXPECT_EQ(ben["wins"], 0) << "red lost";
  EXPECT_EQ(ben["goals"], 0);
  EXPECT_EQ(ben["mvp"], 0) << "the master's";
  EXPECT_EQ(ben["flagged"], true);
  EXPECT_EQ(cid["goals"], 1) << "as relayed";
  EXPECT_EQ(cid["wins"], 1);
  EXPECT_EQ(cid["flagged"], true);
  EXPECT_EQ(ann["flagged"], false);
  EXPECT_EQ(sink.records[0]["flagged"], true);
}

// A player who leaves before reporting does not hold the record back; a malformed report
// is refused and counted.
TEST_F(MatchRecordTest, ALeaverDoesNotHoldTheRecordAndAMalformedReportIsRefused) {
  Scores(1, 0);
  Goal(2);
  const uint64_t refused = f->server.counters().refused;
  f->Send(3, RaiseEvent{Byte{kReport}, Value(Array{Value("not a report")}), int32_t(ReceiverGroup::All), 0});
  EXPECT_GT(f->server.counters().refused, refused);
  Report(1, kRed, {{"ann", {1, 0, 1, 0}}, {"ben", {1, 1, 0, 1}}});
  Report(2, kRed, {{"ann", {1, 0, 1, 0}}, {"ben", {1, 1, 0, 1}}});
  EXPECT_TRUE(sink.records.empty());
  f->Send(3, LeaveRoom{});
  ASSERT_EQ(sink.records.size(), 1u);
  EXPECT_EQ(Player("ben")["goals"], 1);
  EXPECT_TRUE(Player("cid").is_null()) << "no report named Cid";
}

}  // namespace
