// Connecting and the reconnection rules: a region change reconnects at once to the new
// region and marks its button, a user-name change reconnects after a second, a plain
// disconnection stays down, a full service leaves the loading screen up; the waiting
// overlays; and what the main menu's manager takes from the signed-in profile.
#include <gtest/gtest.h>

#include "frontend/level_manager.h"
#include "platform/net/net_client.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progression/player_data.h"
#include "platform/ui/image.h"
#include "rooms/lobby_fleet.h"
#include "rooms/lobby/lobby_rows.h"
#include "rooms/room_link.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

using test::LobbyFleet;

// Gives a region change somewhere to go: the client starts in eu, and ChangeRegion(1) takes it to
// us.
realtime::ServerConfig TwoRegions() {
  realtime::ServerConfig c;
  c.regions = {{"eu", 0}, {"us", 1}};
  return c;
}

// Looks a region button up by its object's name. A missing button is recorded as a failure as well
// as returning false, since false alone would satisfy the EXPECT_FALSE checks.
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
  // The choice is stored as soon as it is made, before the new connection exists. The fallback of
  // -1 cannot be mistaken for region 1.
  EXPECT_EQ(f.With(0, [] { return App::Current()->Service<PreferencesStore>().GetInt("Region", -1); }), 1);
  // The disconnection leads straight into connecting again, never resting disconnected.
  bool restedDown = false;
  ASSERT_TRUE(f.StepUntil(
      [&] {
        // StepUntil calls this repeatedly, so the flag gathers every state seen on the way;
        // checking the state only at the end would miss a brief rest. The region pointer is tested
        // before its code is read because it may be null while connecting.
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
    // This flag is what asks for the delayed reconnection, so it must be set before Disconnect. It
    // is cleared once the client is back, which makes the second Disconnect below a plain one.
    ConnectionManager::Instance()->isDisconnected = true;
    f.net(0).Disconnect();
  });
  ASSERT_TRUE(f.StepUntil([&] { return f.net(0).state() == net::ClientState::Disconnected; }, 2.0));
  f.Advance(0.5);
  EXPECT_EQ(f.net(0).state(), net::ClientState::Disconnected) << "not at once";
  ASSERT_TRUE(f.StepUntil([&] { return f.net(0).InLobby(); }, 2.0));
  EXPECT_FALSE(f.Cm(0)->isDisconnected);

  f.With(0, [&] { f.net(0).Disconnect(); });
  // Three seconds is well past the one second delay, so a late reconnection would show up here.
  f.Advance(3.0);
  EXPECT_EQ(f.net(0).state(), net::ClientState::Disconnected) << "logging out stays out";
}

// Wait drives waitingScreen2, which is separate from the waitingScreen used while reconnecting.
// Without a message the text falls back to "Loading...", even right after another message was
// shown.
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


TEST(Connection, AFullServiceLeavesTheLoadingScreenUpAndConnectsNoMore) {
  realtime::ServerConfig one;
  // One place only: Anna takes it, so Bert's connection is the one refused.
  one.maxPeers = 1;
  LobbyFleet f(one);
  // Must be assigned before Add, because it furnishes the menu scene of each client that is added.
  // Here it supplies the loading screen that the refused client has to show.
  f.menuExtra = [](Scene& s, ConnectionManager&) {
    auto* levels = s.CreateObject("LevelManager")->AddComponent<LevelManager>();
    levels->loadingScreen.Reset(s.CreateObject("LoadingScreen"));
  };
  f.Add("Anna");
  ASSERT_TRUE(f.net(0).InLobby());
  f.Add("Bert");
  ASSERT_TRUE(f.StepUntil([&] { return f.Cm(1)->userLimitReached(); }, 2.0)) << "the service said it is full";
  // Instance() is resolved inside With so that it finds the second client's LevelManager. The
  // pointer stays usable afterwards because the screen is never destroyed in this test.
  GameObject* loading = f.With(1, [] { return LevelManager::Instance()->loadingScreen.get(); });
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_FALSE(f.Cm(1)->waitingScreen->activeSelf());
  f.Advance(3.0);
  EXPECT_EQ(f.net(1).state(), net::ClientState::Disconnected) << "no retry: the player restarts";
  EXPECT_TRUE(loading->activeSelf()) << "the screen stays up";
  // Once the limit has been reported, even an explicit Connect is ignored, so the client remains
  // disconnected after the next step.
  f.With(1, [] { ConnectionManager::Instance()->Connect(); });
  f.Step();
  EXPECT_EQ(f.net(1).state(), net::ClientState::Disconnected);
  EXPECT_TRUE(f.net(0).InLobby()) << "the one served stays";
}

TEST(Connection, TheMainMenusManagerTakesTheSignedInProfileAndTheSelectedCharacter) {
  LobbyFleet f;
  f.menuExtra = [](Scene& s, ConnectionManager& cm) {
    // Makes the manager read PlayerData, so the name given to Add below is overridden by
    // "Profiled".
    cm.fromProfile = true;
    PlayerData& p = s.app().Service<PlayerData>();
    p.userName = "Profiled";
    p.myRank = 9;
    CharacterData c;
    // The index is the character's identity, not its place in characterData: this one is 5
    // although it is the only entry.
    c.index = 5;
    c.level = 14;
    c.selectedPerks = {3, -1, 7, 12};  // 12 is not among its weapons
    c.weaponData = {{"", static_cast<Weapons>(3), 2}, {"", static_cast<Weapons>(7), 1}};
    p.characterData = {c};
  };
  f.Add("NotThisName");
  ASSERT_TRUE(f.net(0).InLobby());
  // Chosen in the roster after set-up: entering the room reads the choice then.
  f.With(0, [] { App::Current()->Service<PreferencesStore>().SetInt("SelectedCharacterIndex", 5); });
  f.With(0, [] { ConnectionManager::Instance()->Host(0); });
  ASSERT_TRUE(f.StepUntil([&] { return f.net(0).InRoom(); }, 5.0));
  f.Step(2);
  EXPECT_EQ(f.net(0).room()->name, "Profiled") << "nick name and room name from the profile";
  // Reads one property of the local player as the room holds it. The lambda is generic because
  // keys and values differ in type, and callers pass a fallback that no expected value equals, so
  // a missing property fails the check.
  auto prop = [&](auto key, auto fallback) {
    return f.With(0, [&] { return RoomLink::Player(RoomLink::LocalActor(), key, fallback); });
  };
  EXPECT_EQ(prop(vocab::player::PlayerRank, -1), 9);
  EXPECT_EQ(prop(vocab::player::PlayerSkinIndex, -1), 5);
  EXPECT_EQ(prop(vocab::player::CharLevel, -1), 14);
  // Each perk is written as its weapon number and the last field of the matching weaponData entry:
  // 3 gives 3-2 and 7 gives 7-1. The empty slot -1 and the unmatched 12 are dropped.
  EXPECT_EQ(prop(vocab::player::Perks, std::string("?")), "3-2,7-1");
  // Rows are keyed by nick name, and at() throws if the row is missing rather than adding an empty
  // one.
  EXPECT_EQ(f.Cm(0)->playerListItems.at("Profiled")->characterImage->sprite.name, "portrait/5");
}

TEST(LobbyData, ACharacterNotOwnedShowsAtLevelOneWithoutPerks) {
  App app(test_support::QuietApp());
  AppScope scope(app);
  PlayerData& p = app.Service<PlayerData>();
  p.userName = "Owner";
  p.myRank = 3;
  CharacterData owned;
  owned.index = 2;
  owned.level = 8;
  owned.selectedPerks = {1, -1, -1, -1};
  owned.weaponData = {{"", static_cast<Weapons>(1), 3}};
  p.characterData = {owned};
  // What LobbyDataOf should give for one selected index; weapons is only the expected number of
  // entries.
  struct Case {
    int selected;
    int level;
    std::array<int, 4> perks;
    size_t weapons;
  };
  // Index 2 is owned, so its level, perks and weapon come through. Index 6 has no entry in
  // characterData and gets level 1, four empty slots of -1 and no weapons, while its index is
  // still reported as selected. Name and rank belong to the profile and are the same in both
  // cases.
  for (const Case& c : {Case{2, 8, {1, -1, -1, -1}, 1}, Case{6, 1, {-1, -1, -1, -1}, 0}}) {
    const LocalLobbyData d = LobbyDataOf(p, c.selected);
    EXPECT_EQ(d.userName, "Owner") << c.selected;
    EXPECT_EQ(d.rank, 3) << c.selected;
    EXPECT_EQ(d.characterIndex, c.selected);
    EXPECT_EQ(d.characterLevel, c.level) << c.selected;
    EXPECT_EQ(d.perkSlots, c.perks) << c.selected;
    EXPECT_EQ(d.weapons.size(), c.weapons) << c.selected;
  }
}

}  // namespace
}  // namespace zv::game
