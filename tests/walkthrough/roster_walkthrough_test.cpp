// The roster, the perk loadout and the rewarded videos in the real client against the real
// backend: log in, unlock a character with diamonds, level it up with experience, learn,
// equip and upgrade a perk, watch one rewarded video to the end and skip another; then
// the balances and the character list read back through the endpoints.
#include <map>

#include "walkthrough/walkthrough_fixture.h"

namespace zv::game {
namespace {

using namespace walk;
using test::ReadFile;

// Adds nothing to the fixture; it gives the suite a name of its own.
class RosterWalk : public Walkthrough {};

// Levels 2 to 20 of one character, one perk upgrade, and what should be left.
constexpr int kLevelsToTwenty = 380000;
constexpr int kUpgrade = 6000;
constexpr int kLeftXP = 1234;
// 380000 + 6000 + 1234 = 387234. The odd remainder makes a wrong charge show: a balance that
// merely ran down to zero would not match.
constexpr int kStartXP = kLevelsToTwenty + kUpgrade + kLeftXP;
constexpr int kStartDiamonds = 260;  // Jack 125, a perk 125, 10 left

// Fill and the test put numbers into the braces. The characters form a ring of twelve: one step
// back from Kitty, at 0, is BrimeStone, five steps on from there is Jack at 4, and eight more lead
// round to Kitty again. BackButton does not leave the screen while Jack is still locked, but does
// once he is bought. The first video is closed after its reward was earned, the second at once, so
// just the first may change a balance.
constexpr const char* kRoster = R"(
wait-active RegistrationPanel
type LoginCard/UsernameInput Rosa1
type LoginCard/PasswordInput rosapw12
click LoginCard/LoginButton
wait-active MainScreen
wait-inactive WaitingScreen2
expect-text ProfileBar/XP {XP}
expect-text ProfileBar/Diamonds {DIAMONDS}
expect-text MainScreen/CharacterDisplay/CharacterName Kitty
expect-text MainScreen/CharacterDisplay/CharacterLevel Level 1
wait-inactive WaitingScreen
click MainScreen/CharactersButton
wait-active CharactersScreen
expect-active CharactersScreen/CharacterDisplay/Character0
click CharactersScreen/PreviousCharacterButton
expect-text CharactersScreen/CharacterDisplay/CharacterName BrimeStone
expect-active SpecialPanel11
expect-inactive CharactersScreen/UnlockCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
expect-text CharactersScreen/CharacterDisplay/CharacterName Jack
expect-active CharactersScreen/CharacterDisplay/Character4
expect-active CharactersScreen/UnlockCharacterButton
expect-inactive CharactersScreen/LevelUpButton
click CharactersScreen/BackButton
expect-active CharactersScreen
click CharactersScreen/UnlockCharacterButton
wait-active UnlockConfirmPopUp
expect-text UnlockConfirmPopUp/Card/Text Are you sure you want to unlock this character for 125 Diamonds ?
click UnlockConfirmPopUp/Card/YesButton
wait-text WaitingScreen2/Text Jack Unlocked..!!
wait-inactive WaitingScreen2
expect-active CharactersScreen/LevelUpButton
expect-inactive CharactersScreen/UnlockCharacterButton
expect-text CharactersScreen/CharacterDisplay/CharacterLevel Level 1
wait-text LevelBars/NextLevelXP 10500
{LEVELUPS}
expect-text CharactersScreen/CharacterDisplay/CharacterLevel Level 20
wait-text LevelBars/NextLevelXP 37000
expect-text ProfileBar/XP {XP_AT_20}
wait 0.6
screenshot {SHOTS}roster_screen.png
click CharactersScreen/BackButton
wait-text WaitingScreen2/Text Data updated successfully.
wait-inactive WaitingScreen2
expect-text MainScreen/CharacterDisplay/CharacterName Jack
click MainScreen/CharactersButton
wait-active CharactersScreen
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
click CharactersScreen/NextCharacterButton
expect-text CharactersScreen/CharacterDisplay/CharacterName Kitty
click CharactersScreen/BackButton
wait-text WaitingScreen2/Text Data updated successfully.
wait-inactive WaitingScreen2
click MainScreen/PerksButton
wait-active PerksScreen
expect-text PerksScreen/CharacterName Kitty
expect-text PerkInfo/Title Dash
expect-inactive PerksScreen/UnlockPerkButton
click Page0/Tile2
expect-text PerkInfo/Title Punch
expect-active PerksScreen/UnlockPerkButton
expect-inactive PerksScreen/EquipPerkButton
click PerksScreen/UnlockPerkButton
wait-inactive WaitingScreen2
expect-inactive PerksScreen/UnlockPerkButton
expect-active PerksScreen/EquipPerkButton
expect-text ProfileBar/Diamonds {DIAMONDS_LEFT}
click PerksScreen/Slot3
click PerksScreen/EquipPerkButton
expect-active PerksScreen/Slot3/Icon
click PerksScreen/Slot0
click PerksScreen/EquipPerkButton
click PerksScreen/UpgradePerkButton
wait-active UpgradePopUp
expect-text UpgradePopUp/Card/Text Are you sure you want to spend 6000 XP to upgrade this perk to level 2 ?
click UpgradePopUp/Card/YesButton
wait-inactive WaitingScreen2
expect-text ProfileBar/XP {XP_LEFT}
click Page0/Tile2
wait 0.6
screenshot {SHOTS}perk_loadout.png
click PerksScreen/BackButton
wait-text WaitingScreen2/Text Data updated successfully.
wait-inactive WaitingScreen2
click MainScreen/WatchVideoXPButton
wait-active AdOverlay
wait-text AdOverlay/Countdown Reward in 3
screenshot {SHOTS}rewarded_video.png
wait-text AdOverlay/Countdown Reward earned
click AdOverlay/Close
wait-inactive AdOverlay
wait-text Notification/Text 5000 XP is being added to your account.
wait-text ProfileBar/XP {XP_VIDEO}
wait 0.3
screenshot {SHOTS}reward_toast.png
wait 5.2
click MainScreen/WatchVideoDiamondsButton
wait-active AdOverlay
click AdOverlay/Close
wait-inactive AdOverlay
wait-text Notification/Text No reward will be granted, video skipped.
wait 1
expect-text ProfileBar/Diamonds {DIAMONDS_LEFT}
click MainScreen/ShareButton
)";

// The braces are added here, so the key XP matches {XP} but not the start of {XP_LEFT}. A key
// missing from the list leaves its placeholder in the script, and the client would then look for
// that text.
std::string Fill(std::string script, const std::vector<std::pair<std::string, int>>& numbers) {
  for (const auto& [key, value] : numbers) script = Replace(script, "{" + key + "}", std::to_string(value));
  return script;
}

TEST_P(RosterWalk, UnlockLevelLearnEquipUpgradeAndVideos) {
  ASSERT_EQ(Http(Url(UrlType::RegisterUser, {{"Username", "Rosa1"}, {"Password", "rosapw12"},
                                             {"Email", "rosa@example.org"}, {"ReferCode", ""}})),
            "Registered Successfully");
  const std::string id = Http(Url(UrlType::LoginUser, {{"Username", "Rosa1"}, {"Password", "rosapw12"}}));
  ASSERT_FALSE(WebServices::ParseInt(id) == std::nullopt) << id;
  // The account's starting purse, put in its row (no request pays on the client's word).
  Fund(id, kStartXP, kStartDiamonds);
  auto purse = WebServices::ReadRows(Http(Url(UrlType::UserDetails, {{"UserID", id}})));
  ASSERT_TRUE(purse && !purse->empty());
  ASSERT_EQ((*purse)[0].Get("XP"), std::to_string(kStartXP));

  std::string levelUps;
  for (int i = 0; i < 19; ++i) levelUps += "click CharactersScreen/LevelUpButton\nwait 1.2\nwait-inactive WaitingScreen2\n";
  std::string script = Replace(kRoster, "{LEVELUPS}\n", levelUps);
  script = Fill(script, {{"XP", kStartXP},
                         {"DIAMONDS", kStartDiamonds},
                         {"XP_AT_20", kUpgrade + kLeftXP},
                         {"DIAMONDS_LEFT", kStartDiamonds - 250},
                         {"XP_LEFT", kLeftXP},
                         {"XP_VIDEO", kLeftXP + 5000}});
  ASSERT_EQ(RunClient("rosa", script), 0) << output_;

  // Read back through the endpoints: the balances changed by exactly what was paid and earned.
  auto user = WebServices::ReadRows(Http(Url(UrlType::UserDetails, {{"UserID", id}})));
  ASSERT_TRUE(user && !user->empty());
  EXPECT_EQ((*user)[0].Get("XP"), std::to_string(kLeftXP + 5000));
  EXPECT_EQ((*user)[0].Get("Diamonds"), std::to_string(kStartDiamonds - 250));
  auto chars = WebServices::ReadRows(Http(Url(UrlType::CharacterDetails, {{"UserID", id}})));
  ASSERT_TRUE(chars) << "character list";
  ASSERT_EQ(chars->size(), 2u);
  std::map<std::string, JsonRow> byZorvane;
  for (const JsonRow& row : *chars) byZorvane[row.Get("Zorvane")] = row;
  ASSERT_TRUE(byZorvane.count("0-1")) << "Kitty at level 1";
  ASSERT_TRUE(byZorvane.count("4-20")) << "Jack at level 20";
  EXPECT_EQ(byZorvane["0-1"].Get("Perks"), "6-1,13-1,0-2");
  EXPECT_EQ(byZorvane["0-1"].Get("SelectedPerk"), "6,-1,-1,0");
  EXPECT_EQ(byZorvane["4-20"].Get("Perks"), "0-1,18-1");
  EXPECT_EQ(byZorvane["4-20"].Get("SelectedPerk"), "0,-1,-1,-1");

  // The last character left on show is the one to play; the share text went to the clipboard
  // and a mail link.
  EXPECT_NE(ReadFile(Profile("rosa") + "/preferences.json").find("\"SelectedCharacterIndex\": 0"), std::string::npos);
  EXPECT_NE(output_.find("OpenURL mailto:?subject=&body=Hey%2C%20check%20out%20Tormivale."), std::string::npos)
      << output_;
  // A window opens the mail on the desktop; headless it is only recorded.
  const std::string mail = "mailto:?subject=&body=Hey%2C%20check%20out%20Tormivale.";
  if (windowed_) {
    EXPECT_TRUE(WaitForFile(OpenedUrls(), mail, kStartWaitMs)) << ReadFile(OpenedUrls());
  } else {
    EXPECT_NE(output_.find("(not launched)"), std::string::npos) << output_;
    EXPECT_FALSE(std::filesystem::exists(OpenedUrls()));
  }
}

// The same script runs in both modes; the parameter decides whether the client opens a window and
// which name the test is listed under.
INSTANTIATE_TEST_SUITE_P(Client, RosterWalk, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Windowed" : "Headless"; });

}  // namespace
}  // namespace zv::game
