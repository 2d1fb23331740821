// Connecting and the reconnection rules: a region change reconnects at once to the new
// region and marks its button, a user-name change reconnects after a second, a plain
// disconnection stays down; and the waiting overlays.
#include <gtest/gtest.h>

#include "platform/store/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "rooms/lobby_fleet.h"

namespace zv::game {
namespace {

using test::LobbyFleet;

realtime::ServerConfig TwoRegions() {
  realtime::ServerConfig c;
  c.regions = {{"eu", 0}, {"us", 1}};
  return c;
}

bool Interactable(LobbyFleet& f, const std::string& code) {
  for (auto& b : f.Cm(0)->regionButtons) {
    if (b->gameObject().name() == code) return b->interactable();
  }
  ADD_FAILURE() << "no button " << code;
  return false;
}

TEST(Connection, ARegionChangeReconnectsAtOnceAndTheCurrentRegionCannotBeChosen) {
  LobbyFleet f(TwoRegions());
  f.Add("Anna");
  ASSERT_TRUE(f.net(0).InLobby());
  EXPECT_EQ(f.Cm(0)->selectedRegion(), "eu");
  EXPECT_FALSE(Interactable(f, "eu"));
  EXPECT_TRUE(Interactable(f, "us"));
  f.With(0, [] { ConnectionManager::Instance()->ChangeRegion(1); });
  EXPECT_EQ(f.Cm(0)->waitingScreenText->text, "Please wait...");
  EXPECT_EQ(f.With(0, [] { return App::Current()->Service<PreferencesStore>().GetInt("Region", -1); }), 1);
  // The disconnection leads straight into connecting again, never resting disconnected.
  bool restedDown = false;
  ASSERT_TRUE(f.StepUntil(
      [&] {
        restedDown |= f.net(0).state() == net::ClientState::Disconnected;
        return f.net(0).InLobby() && f.net(0).region() && f.net(0).region()->code == "us";
      },
      2.0));
  EXPECT_FALSE(restedDown);
  EXPECT_EQ(f.Cm(0)->selectedRegion(), "us");
  EXPECT_FALSE(Interactable(f, "us"));
  EXPECT_TRUE(Interactable(f, "eu"));
  EXPECT_FALSE(f.Cm(0)->isRegionChanged);
  EXPECT_FALSE(f.Cm(0)->waitingScreen->activeSelf()) << "the overlay goes once connected";
}

TEST(Connection, AUserNameChangeReconnectsAfterASecondAndAPlainDropStaysDown) {
  LobbyFleet f;
  f.Add("Anna");
  f.With(0, [&] {
    ConnectionManager::Instance()->isDisconnected = true;
    f.net(0).Disconnect();
  });
  ASSERT_TRUE(f.StepUntil([&] { return f.net(0).state() == net::ClientState::Disconnected; }, 2.0));
  f.Advance(0.5);
  EXPECT_EQ(f.net(0).state(), net::ClientState::Disconnected) << "not at once";
  ASSERT_TRUE(f.StepUntil([&] { return f.net(0).InLobby(); }, 2.0));
  EXPECT_FALSE(f.Cm(0)->isDisconnected);

  f.With(0, [&] { f.net(0).Disconnect(); });
  f.Advance(3.0);
  EXPECT_EQ(f.net(0).state(), net::ClientState::Disconnected) << "logging out stays out";
}

TEST(Connection, WaitShowsTheSecondOverlayWithItsMessageOrLoading) {
  LobbyFleet f;
  f.Add("Anna");
  ConnectionManager* cm = f.Cm(0);
  f.With(0, [&] { cm->Wait(true, "Saving..."); });
  EXPECT_TRUE(cm->waitingScreen2->activeSelf());
  EXPECT_EQ(cm->waitingScreen2Text->text, "Saving...");
  f.With(0, [&] { cm->Wait(true); });
  EXPECT_EQ(cm->waitingScreen2Text->text, "Loading...");
  f.With(0, [&] { cm->Wait(false); });
  EXPECT_FALSE(cm->waitingScreen2->activeSelf());
}

}  // namespace
}  // namespace zv::game
