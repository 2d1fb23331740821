/*
 * Checks the fixed catalogue of characters and perks, the validators for the two perk text
 * formats, and the extraction of the session cookie. The functions are called directly, with no
 * server or database.
 */
#include <gtest/gtest.h>

#include "web/core/catalogue.h"
#include "web/core/web_server.h"

namespace zv::web {
namespace {

TEST(Catalogue, StarterPerksFollowTheRoster) {
  EXPECT_EQ(StarterPerks(0), "6-1,13-1");
  EXPECT_EQ(StarterSelectedPerks(0), "6,-1,-1,-1");
  EXPECT_EQ(StarterPerks(9), "22-1,23-1");
  // Every perk is the unique perk of exactly one character.
  std::vector<int> owners(kPerkCount, 0);
  for (const auto& c : kCharacters) {
    // at() throws on a perk index outside the table instead of writing past it.
    for (int p : c.uniquePerks) ++owners.at(p);
  }
  for (int p = 0; p < kPerkCount; ++p) EXPECT_EQ(owners[p], 1) << "perk " << p;
  EXPECT_EQ(kCharacters[4].unlockPrice, 125);
  EXPECT_EQ(kCharacters[7].unlockPrice, 200);
  EXPECT_EQ(kCharacters[9].unlockPrice, 0);
}

TEST(Catalogue, PerkTexts) {
  struct Case {
    const char* text;
    bool perks, selected;
  };
  // An owned list needs distinct perks at level 1 or more; a selection allows empty slots and -1,
  // but at most four slots.
  const Case cases[] = {
      {"6-1,13-1", true, false}, {"6-3", true, false},   {"6-0", false, false}, {"6-1,6-2", false, false},
      {"-1", false, true},       {"6,-1,-1,-1", false, true}, {"3,,7", false, true}, {"", false, true},
      {"6,-1,-1,-1,-1", false, false}, {"24", false, false}, {"6 ", false, false}, {"1-1-1", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValidPerkList(c.text), c.perks) << c.text;
    EXPECT_EQ(ValidSelectedPerks(c.text), c.selected) << c.text;
  }
}

TEST(SessionCookie, FoundAmongOtherCookies) {
  EXPECT_EQ(SessionFromCookieHeader("ZvSession=abc"), "abc");
  EXPECT_EQ(SessionFromCookieHeader("a=1; ZvSession=abc; b=2"), "abc");
  // A name that merely ends in ZvSession must not match.
  EXPECT_EQ(SessionFromCookieHeader("XZvSession=abc"), "");
  EXPECT_EQ(SessionFromCookieHeader(""), "");
}

}  // namespace
}  // namespace zv::web
