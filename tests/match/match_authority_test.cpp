// Who may send what: a client that does not control a character cannot move it by remote
// call, and what only the master client announces (goals, awards, bots) is ignored from
// anyone else, on every client including the sender's own.
#include <gtest/gtest.h>

#include <memory>

#include "characters/player_controller.h"
#include "match/game_controller.h"
#include "match/goalpost.h"
#include "match/field/player_id.h"
#include "match_fixture.h"
#include "platform/core/scene.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"
#include "rooms/utilit.h"

namespace zv::game {
namespace {

using namespace test;

class AuthorityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h_ = std::make_unique<MatchHarness>(Options(2));
    ASSERT_TRUE(h_->Start());
    ASSERT_TRUE(WaitForPlay(*h_));
    master_ = Master(*h_);
    other_ = 1 - master_;
  }
  PlayerController* Pc(int client, int p) { return Character(*h_, client, p)->GetComponent<PlayerController>(); }
  uint64_t Refused(int client) { return h_->player(client).net->refusedRpcs(); }
  bool InDashAnywhere(int p) {
    for (int i = 0; i < h_->size(); ++i) {
      if (Pc(i, p)->inDash) return true;
    }
    return false;
  }
  bool InGoalPauseAnywhere() {
    for (int i = 0; i < h_->size(); ++i) {
      if (Gc(*h_, i).isReset) return true;
    }
    return false;
  }

  std::unique_ptr<MatchHarness> h_;
  int master_ = 0, other_ = 1;
};

TEST_F(AuthorityTest, ACallOnSomeoneElsesCharacterRunsNowhere) {
  const uint64_t before = Refused(0) + Refused(1);
  h_->With(other_, [&] {
    // The other client's copy of the master's character.
    auto* view = Character(*h_, other_, master_)->GetComponent<net::NetworkView>();
    SendCall(*view, vocab::call::DashRPC, wire::Vec3{0.f, 1.f, 0.f});
    return 0;
  });
  h_->Advance(0.3);
  EXPECT_FALSE(InDashAnywhere(master_)) << "a client dashed a character it does not control";
  // The server refuses it before anyone hears of it; the sender's own copy refused it too.
  EXPECT_GE(Refused(0) + Refused(1), before + 1) << "the sender's copy should refuse it";
  EXPECT_EQ(h_->hub()->server().counters().refusedFor(realtime::Refusal::NotController), 1u);

  // The owner's own call still runs everywhere.
  h_->With(master_, [&] {
    auto* view = Gc(*h_, master_).localPlayer()->GetComponent<net::NetworkView>();
    SendCall(*view, vocab::call::DashRPC, wire::Vec3{0.f, 1.f, 0.f});
    return 0;
  });
  h_->Advance(0.1);
  EXPECT_TRUE(Pc(0, master_)->inDash && Pc(1, master_)->inDash);
}

TEST_F(AuthorityTest, MasterOnlyAnnouncementsFromAnotherClientAreIgnored) {
  ScoreEvents scores(*h_);
  const int scorer = ViewOf(*h_, other_);
  auto raiseScore = [&](int from) {
    h_->With(from, [&] {
      Utilit::RaiseEvent(Utilit::addPlayerScore, {scorer, 500, 0, scorer});
      return 0;
    });
    h_->Advance(0.2);
  };
  raiseScore(other_);
  EXPECT_TRUE(scores.at(0).empty() && scores.at(1).empty()) << "an award from a non-master was accepted";
  EXPECT_EQ(Character(*h_, master_, other_)->totalScore, Character(*h_, other_, other_)->totalScore);

  // A goal called by a non-master on a goalpost: no pause, no score.
  h_->With(other_, [&] {
    for (auto* post : h_->player(other_).app->scene().FindObjectsOfType<Goalpost>()) {
      if (auto* view = post->GetComponent<net::NetworkView>()) {
        SendCall(*view, vocab::call::Goal, int32_t(scorer), std::string("Cheat"));
        break;
      }
    }
    return 0;
  });
  h_->Advance(0.3);
  EXPECT_FALSE(InGoalPauseAnywhere()) << "a goal called by a non-master paused the match";

  // The master's own award still counts on every client.
  raiseScore(master_);
  EXPECT_EQ(scores.at(0).size(), 1u);
  EXPECT_EQ(scores.at(1).size(), 1u);
}

}  // namespace
}  // namespace zv::game
