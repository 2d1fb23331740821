// The roster and the reward videos against a real zorvanes-web: what the backend pays for
// is saved, what it refuses is refused and the player is told why.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/advertise.h"
#include "progression/character_list.h"
#include "progression/notification.h"
#include "progression/currency_update.h"
#include "progression/player_data.h"
#include "progression/roster_rules.h"
#include "progression/screens/character_selection.h"
#include "progression/screens/roster_screens.h"
#include "progression/screens/weapon_selection.h"
#include "rooms/menu_screens.h"
#include "support/toasts.h"
#include "support/web_app.h"
#include "web/backend_seed.h"
#include "web/server_process.h"

namespace zv::game {
namespace {

using test_support::Http;
using test_support::StepUntil;
using test_support::Url;

class RosterBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(web.Start({"--db", "sqlite:" + tmp.path() + "/web.db", "--pwhash-cost", "min"}, tmp.path() + "/web.log"));
    app = test_support::MenuApp(tmp.path() + "/profile", web.url(), [this](Scene& s, GameObject& canvasObject) {
      GameObject* canvas = &canvasObject;
      auto* screens = s.CreateObject("MenuScreens")->AddComponent<MenuScreens>();
      GameObject* waiting = s.CreateObject("WaitingScreen2", canvas);
      waiting->AddComponent<ui::RectTransform>();
      screens->waitingScreen2.Reset(waiting);
      GameObject* text = s.CreateObject("Text", waiting);
      text->AddComponent<ui::RectTransform>();
      screens->waitingScreen2Text.Reset(text->AddComponent<ui::Text>());
      waitingText = screens->waitingScreen2Text.get();
      GameObject* main = s.CreateObject("MainScreen", canvas);
      main->AddComponent<ui::RectTransform>();
      roster = BuildRosterScreens(s, {canvas, main, {}, {}});
    });
  }
  // Signs up, is given `xp` as a paid match would, and fills the profile as a login does,
  // with `shownXp` (default: the same) as the balance the client believes.
  void LogIn(int xp, int shownXp = -1) {
    id = test_support::SignUp(*app, web.url(), "Rhea");
    ASSERT_NE(id, 0);
    ASSERT_TRUE(test::FundAccount(tmp.path() + "/web.db", id, xp, 0));
    AppScope scope(*app);
    PlayerData& p = app->Service<PlayerData>();
    p.userID = id;
    p.xp = shownXp < 0 ? xp : shownXp;
    auto rows = WebServices::ReadRows(Http(*app, Url(web.url(), UrlType::CharacterDetails, {{"UserID", std::int64_t{id}}})));
    ASSERT_TRUE(rows);
    ReadCharacterList(p, *rows);
    roster->SetDefaults();
  }
  // "index-level" of each character as the backend holds it.
  std::vector<std::string> ServerCharacters() {
    auto rows = WebServices::ReadRows(Http(*app, Url(web.url(), UrlType::CharacterDetails, {{"UserID", std::int64_t{id}}})));
    std::vector<std::string> out;
    if (rows) {
      for (const JsonRow& r : *rows) out.push_back(r.Get("Zorvane"));
    }
    return out;
  }
  // The learned perks of the first character as the backend holds them.
  std::string ServerPerks() {
    auto rows = WebServices::ReadRows(Http(*app, Url(web.url(), UrlType::CharacterDetails, {{"UserID", std::int64_t{id}}})));
    return rows && !rows->empty() ? (*rows)[0].Get("Perks") : "no reply";
  }
  std::string ServerXP() {
    auto rows = WebServices::ReadRows(Http(*app, Url(web.url(), UrlType::UserDetails, {{"UserID", std::int64_t{id}}})));
    return rows && !rows->empty() ? (*rows)[0].Get("XP") + "/" + (*rows)[0].Get("Diamonds") : "no reply";
  }
  bool Toasted(const std::string& text) {
    auto toasts = test_support::Toasts(*app);
    return std::find(toasts.begin(), toasts.end(), text) != toasts.end();
  }
  void PerkNotPaid(const std::function<void(CharacterSelection&, WeaponSelection&)>& act,
                   const std::function<bool(const CharacterData&)>& takenBack) {
    LogIn(0, 20000);
    AppScope scope(*app);
    WeaponSelection* perks = WeaponSelection::Instance();
    ASSERT_NE(perks, nullptr);
    act(*roster, *perks);
    SettleRoster();
    EXPECT_TRUE(takenBack(app->Service<PlayerData>().characterData[0])) << "the screen kept the perk";
    EXPECT_TRUE(Toasted(kPerkNotPaidText));
    roster->UploadCharacterDetails();
    ASSERT_TRUE(StepUntil(*app, [&] { return waitingText->text == "Data updated successfully."; }))
        << "the upload ends on: " << waitingText->text;
    EXPECT_EQ(ServerPerks(), "6-1,13-1");
  }
  void SettleRoster() {
    AppScope scope(*app);
    ASSERT_TRUE(StepUntil(*app, [&] { return !roster->PaidChangesRunning(); }));
  }

  test::TempDir tmp;
  test::ServerProcess web;
  std::unique_ptr<App> app;
  CharacterSelection* roster = nullptr;
  ui::Text* waitingText = nullptr;
  int id = 0;
};

TEST_F(RosterBackendTest, APaidLevelUpIsSavedAtOnce) {
  LogIn(LevelUpCost(2) + LevelUpCost(3));
  for (int level : {2, 3}) {
    {
      AppScope scope(*app);
      roster->LevelUpCharacter();
    }
    SettleRoster();
    EXPECT_EQ(ServerCharacters(), std::vector<std::string>{"0-" + std::to_string(level)});
  }
  EXPECT_EQ(ServerXP(), "0/0");
  EXPECT_FALSE(Toasted(kLevelNotPaidText));
}

// The client believes in experience the backend does not hold (spent on another device
// since this one loaded it): the level-up's payment is refused and the level goes back on
// screen at once, so nothing unpaid is uploaded later.
TEST_F(RosterBackendTest, ALevelNotPaidForIsTakenBackAtOnce) {
  LogIn(0, LevelUpCost(2));
  AppScope scope(*app);
  roster->LevelUpCharacter();
  EXPECT_EQ(roster->characterLevelText[0]->text, "Level 2") << "the level-up shows before the reply";
  SettleRoster();
  EXPECT_EQ(app->Service<PlayerData>().characterData[0].level, 1) << "the refused level stayed";
  EXPECT_EQ(roster->characterLevelText[0]->text, "Level 1");
  roster->UploadCharacterDetails();
  ASSERT_TRUE(StepUntil(*app, [&] { return !waitingText->gameObject().activeInHierarchy() || !roster->PaidChangesRunning(); }));
  EXPECT_EQ(ServerCharacters(), std::vector<std::string>{"0-1"});
  EXPECT_EQ(ServerXP(), "0/0");
}

// The backend takes an unlock's diamonds: the balance on screen follows at once, and a
// perk cannot be learned on the money just spent.
TEST_F(RosterBackendTest, AnUnlockTakesItsDiamondsOffTheBalanceAtOnce) {
  const int character = kFirstDiamondCharacter;
  const int price = UnlockPrice(character);
  ASSERT_GT(price, 0);
  const int have = price + kLearnPerkDiamonds - 1;  // one short of a learn after the unlock
  LogIn(0);
  // Funded in the store: a score upload pays only a recorded match.
  ASSERT_TRUE(test::FundAccount(tmp.path() + "/web.db", id, 0, have));
  AppScope scope(*app);
  PlayerData& p = app->Service<PlayerData>();
  p.diamonds = have;
  roster->selectedCharacterIndex = character;
  roster->OpenUnlockCharacterConfirmPopUp(true);
  ASSERT_TRUE(StepUntil(*app, [&] { return p.FindCharacter(character) != nullptr; }, 20.0)) << "not unlocked";
  EXPECT_EQ(p.diamonds, have - price);
  for (const auto& t : roster->diamondTexts) EXPECT_EQ(t->text, std::to_string(have - price));
  EXPECT_EQ(ServerXP(), "0/" + std::to_string(have - price));
  EXPECT_FALSE(CanLearnPerk(p, p.FindCharacter(character), p.teachablePerkList.empty() ? 0 : static_cast<int>(p.teachablePerkList[0].index)));
}

// A client whose price table is off pays too little: the level-up's own save is refused
// at once, and said.
TEST_F(RosterBackendTest, ALevelPaidBelowTheBackendsPriceIsRefusedAndSaid) {
  LogIn(LevelUpCost(2));
  AppScope scope(*app);
  roster->characterLevelUpXP[2] = static_cast<float>(LevelUpCost(2) - 1);
  roster->LevelUpCharacter();
  SettleRoster();
  EXPECT_TRUE(Toasted(kLevelNotPaidText));
  EXPECT_EQ(ServerCharacters(), std::vector<std::string>{"0-1"});
  EXPECT_EQ(ServerXP(), "1/0") << "the payment was taken; the level was not given";
  EXPECT_EQ(app->Service<PlayerData>().characterData[0].level, 1) << "the refused level stayed on screen";
}

// The client believes in experience or diamonds the backend does not hold: the payment of
// a perk upgrade or a learned perk is refused, the screen takes the perk back and says so,
// and the roster's upload on Back saves nothing unpaid.
TEST_F(RosterBackendTest, AnUpgradeNotPaidForIsTakenBackAndThePlayerIsTold) {
  PerkNotPaid(
      [](CharacterSelection&, WeaponSelection& perks) {
        perks.SelectWeapon(6);
        perks.UpgradePerkPopUp(false);
        perks.UpgradePerkPopUp(true);
        EXPECT_EQ(FindPerk(PlayerData::Instance().characterData[0].weaponData, 6)->level, 2) << "shown at once";
      },
      [](const CharacterData& c) { return FindPerk(c.weaponData, 6) && FindPerk(c.weaponData, 6)->level == 1; });
}

TEST_F(RosterBackendTest, ALearnedPerkNotPaidForIsTakenBackAndThePlayerIsTold) {
  PerkNotPaid(
      [](CharacterSelection& roster, WeaponSelection& perks) {
        PlayerData& p = PlayerData::Instance();
        p.diamonds = kLearnPerkDiamonds;
        p.teachablePerkList.push_back({"Speed", Weapons::Speed, 1});
        perks.SelectWeapon(15);
        roster.UnlockPerk();
        EXPECT_NE(FindPerk(p.characterData[0].weaponData, 15), nullptr) << "shown at once";
      },
      [](const CharacterData& c) { return FindPerk(c.weaponData, 15) == nullptr; });
}

TEST_F(RosterBackendTest, TheGoblinWaitsForThreeReferrals) {
  LogIn(0);
  AppScope scope(*app);
  roster->selectedCharacterIndex = kReferralCharacter;
  roster->OpenUnlockCharacterConfirmPopUp(true);
  ASSERT_TRUE(StepUntil(*app, [&] { return waitingText->text == kNotEnoughReferralsText; }))
      << "the unlock ends on: " << waitingText->text;
  EXPECT_EQ(ServerCharacters(), std::vector<std::string>{"0-1"});
  EXPECT_EQ(app->Service<PlayerData>().characterData.size(), 1u);
}

TEST_F(RosterBackendTest, AVideoPaysOnceWhileItCouldPlay) {
  LogIn(0);
  AppScope scope(*app);
  Advertise& ads = Advertise::Instance();
  ads.SetRewardType(RewardType::XP);
  ads.Advertising_RewardedAdCompleted();
  ASSERT_TRUE(StepUntil(*app, [&] { return app->Service<PlayerData>().xp == Advertise::kVideoXP; }));
  // A second completion reported at once (a faulty or forged ads service) pays nothing.
  ads.SetRewardType(RewardType::Diamonds);
  ads.Advertising_RewardedAdCompleted();
  ASSERT_TRUE(StepUntil(*app, [&] { return Toasted(kVideoTooSoonText); }));
  EXPECT_EQ(ServerXP(), "5000/0");
  EXPECT_EQ(app->Service<PlayerData>().diamonds, 0);
}

}  // namespace
}  // namespace zv::game
