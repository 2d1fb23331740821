// The backend keeps its own copy of the prices and rewards it checks; both sides must agree,
// or an honest client is refused.
#include <gtest/gtest.h>

#include "progression/advertise.h"
#include "progression/mission.h"
#include "progression/roster_rules.h"
#include "web/core/catalogue.h"

namespace zv::game {
namespace {

// Compares the client's level costs, character prices, referral rule, video payouts and mission
// rewards with the backend's constants, entry by entry, so a change made on one side alone fails
// here. The level limit and the mission count are asserted before the loops that index by them,
// because a mismatch there would make the later reads meaningless.
TEST(BackendTables, AgreeWithTheClient) {
  ASSERT_EQ(web::kMaxCharacterLevel, kMaxCharacterLevel);
  for (int level = 0; level <= kMaxCharacterLevel; ++level) {
    EXPECT_EQ(web::kLevelUpXP[level], LevelUpCost(level)) << "level " << level;
  }
  for (int c = 0; c < kCharacterCount; ++c) EXPECT_EQ(web::kCharacters[c].unlockPrice, UnlockPrice(c)) << c;
  EXPECT_EQ(web::kReferralCharacter, kReferralCharacter);
  EXPECT_EQ(web::kReferralsToUnlock, kReferralsToUnlock);
  EXPECT_EQ(web::kVideoXP, Advertise::kVideoXP);
  EXPECT_EQ(web::kVideoDiamonds, Advertise::kVideoDiamonds);
  const Mission table = DefaultMissionTable();
  ASSERT_EQ(table.missions.size(), web::kMissionRewards.size());
  for (size_t i = 0; i < table.missions.size(); ++i) {
    EXPECT_EQ(web::kMissionRewards[i].xp, table.missions[i].xpAmount) << "mission " << i;
    EXPECT_EQ(web::kMissionRewards[i].diamonds, table.missions[i].diamondAmount) << "mission " << i;
    // A mission clashes with a video when it pays a video's experience and no diamonds, or a
    // video's diamonds and no experience. Sharing one amount is fine as long as the other one is
    // not zero.
    const bool likeVideo = (table.missions[i].xpAmount == Advertise::kVideoXP && table.missions[i].diamondAmount == 0) ||
                           (table.missions[i].xpAmount == 0 && table.missions[i].diamondAmount == Advertise::kVideoDiamonds);
    EXPECT_FALSE(likeVideo) << "mission " << i << " pays what a video pays: the backend could not tell them apart";
  }
}

}  // namespace
}  // namespace zv::game
