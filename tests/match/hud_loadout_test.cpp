// The HUD's weapon slots come from the player's own profile: the selected character's
// equipped perks at their learned levels, an open empty slot shown open, a closed one
// locked; the launch cooldowns follow the learned levels too.
#include <gtest/gtest.h>

#include "match/game_controller.h"
#include "match_fixture.h"
#include "platform/core/app.h"
#include "platform/ui/button.h"
#include "progression/player_data.h"
#include "weapons/weapon_level_manager.h"
#include "weapons/weapon_master.h"

namespace zv::game {
namespace {

using namespace test;

TEST(HudLoadout, SlotsAndLevelsAreTheSelectedCharactersOwn) {
  HarnessOptions o = Options(2);
  o.onAppCreated = [](App&, int index) {
    if (index != 0) return;
    CharacterData c;
    c.index = 0;  // the character selected by default
    c.availableSlots = {1, 1, 1, 0};
    c.selectedPerks = {0, 15, -1, -1};  // Punch; Speed; an open empty slot; a closed one
    c.weaponData = {{"Punch", Weapons::Punch, 3}, {"Speed", Weapons::Speed, 2}, {"Kick", Weapons::Kick, 2}};
    PlayerData::Instance().characterData = {c};
  };
  MatchHarness h(o);
  ASSERT_TRUE(h.Start());
  ASSERT_TRUE(WaitForPlay(h));
  h.With(0, [&] {
    WeaponManager& m = *WeaponManager::instance();
    auto locked = [&](size_t slot) {
      GameObject* s = m.weaponPositions[slot].get();
      return s->transform().GetChild(0)->gameObject().activeSelf();
    };
    EXPECT_FALSE(locked(0)) << "a filled slot";
    EXPECT_FALSE(locked(1)) << "a filled slot";
    EXPECT_FALSE(locked(2)) << "an open empty slot shows as locked";
    EXPECT_TRUE(locked(3)) << "a closed slot shows as open";
    auto shown = [&](Weapons w) { return m.weapons[static_cast<size_t>(w)].button->gameObject().activeSelf(); };
    EXPECT_TRUE(shown(Weapons::Punch));
    EXPECT_TRUE(shown(Weapons::Speed));
    EXPECT_FALSE(shown(Weapons::Kick)) << "a perk the character has but did not equip";
    // The learned levels: Punch 3 cools down in 15 s, Speed 2 in 27 s.
    const WeaponLevelManager& levels = *WeaponLevelManager::instance();
    EXPECT_EQ(levels.CoolDownOf(static_cast<int>(Weapons::Punch)), 15.f);
    EXPECT_EQ(levels.CoolDownOf(static_cast<int>(Weapons::Speed)), 27.f);
    EXPECT_EQ(levels.speedDuration, 7.f);
    return 0;
  });
  // A player without a profile of the character keeps the room's "Perks" pairs.
  h.With(1, [&] {
    WeaponManager& m = *WeaponManager::instance();
    EXPECT_TRUE(m.weapons[0].button->gameObject().activeSelf());
    EXPECT_TRUE(m.weapons[1].button->gameObject().activeSelf());
    return 0;
  });
}

}  // namespace
}  // namespace zv::game
