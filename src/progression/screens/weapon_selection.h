#pragma once
// The perk loadout of the character on show: the grid of perks, the four slots with
// their marker, the description, and the equip and upgrade actions (learning belongs to
// the roster, CharacterSelection::UnlockPerk).
#include <array>
#include <string>
#include <vector>

#include "common/weapons.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "progression/player_data.h"
#include "progression/roster_rules.h"

namespace zv::ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace zv::ui

namespace zv::game {

// The slot marker glides to its slot at this share of the distance per second.
inline constexpr float kIndicatorGlide = 10.f;
// Below the slot's centre (the canvas runs downwards).
inline constexpr float kIndicatorHeight = 105.f;

class WeaponIndex;

class WeaponSelection : public Component {
 public:
  static WeaponSelection* Instance();

  int weaponIndex = 0;
  int selectedPerkSlot = 0;
  float upgradeValue = 0.f;
  bool isSlotChanged = false;

  // Scene references: the grid, the slots, the texts.
  std::vector<Ref<ui::Button>> allWeapons;
  std::vector<Ref<WeaponIndex>> allWeaponsIndex;
  std::vector<Ref<ui::Image>> allIcons;
  std::array<Ref<ui::Button>, kPerkSlotCount> perkSlots;
  std::array<Ref<ui::RectTransform>, kPerkSlotCount> perkSlotsIndicator;
  std::array<Ref<ui::Image>, kPerkSlotCount> perkIcons;
  std::array<Ref<GameObject>, kPerkSlotCount> perkLocks;
  std::array<std::string, kWeaponCount> names;
  Ref<ui::RectTransform> indicator;
  Ref<ui::Text> titleText, descriptionText, upgradePerkText;
  Ref<GameObject> upgradePopUp;

  void ChangeDefaultWeapons(int characterIndex);
  void SelectWeapon(int index);
  void EqiupPerk();
  void UpgradePerkPopUp(bool isUpgrade);
  void CancelUpgrade();
  void SelectSlot(int slot);

 protected:
  void LateUpdate() override;

 private:
  void SetTile(size_t i, int perk, int level, bool active);
  void ShowInSlot(int slot, int perk, int level);
};

// A grid tile's perk: tapping the tile shows it.
class WeaponIndex : public Component {
 public:
  int index = 0;
  void Select();
};

// A slot's number: tapping the slot makes it the one an equip fills.
class SlotIndex : public Component {
 public:
  int slot = 0;
  void Select();
};

}  // namespace zv::game
