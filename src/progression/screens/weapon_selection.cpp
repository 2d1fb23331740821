#include "progression/screens/weapon_selection.h"

#include <cmath>

#include "platform/core/app.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "progression/screens/character_selection.h"
#include "progression/screens/perk_descriptions.h"
#include "progression/screens/roster_widgets.h"

namespace zv::game {

using namespace roster;

namespace {

constexpr int kMissionUpgrade = 12;
const ui::Color kInactiveTint = ui::Color::Bytes(255, 255, 255, 64);

void SetImage(const Ref<ui::Image>& image, const ui::Sprite& sprite, bool shown) {
  if (ui::Image* img = image.get()) {
    img->sprite = sprite;
    img->gameObject().SetActive(shown);
  }
}

// A tile or slot: its button's own image is the perk background.
void Look(ui::Button* button, const ui::Sprite& background, bool active) {
  if (!button) return;
  if (auto* img = button->gameObject().GetComponent<ui::Image>()) {
    img->sprite = background;
    img->color = active ? ui::Color::White() : kInactiveTint;
  }
  // With a white disabled colour the button adds no tint of its own, so a disabled tile is dimmed
  // by the image colour alone, to an alpha of 64 of 255.
  button->colors.disabledColor = ui::Color::White();
  button->SetInteractable(active);
}

}  // namespace

WeaponSelection* WeaponSelection::Instance() { return SceneInstance<WeaponSelection>(); }

// The level picks the background and the perk picks the icon, so both must be valid indexes even
// for an inactive tile. Empty tiles pass 0 for both; their button is disabled, so perk 0 cannot be
// chosen through them.
void WeaponSelection::SetTile(size_t i, int perk, int level, bool active) {
  const PlayerData& profile = app().Service<PlayerData>();
  Look(i < allWeapons.size() ? allWeapons[i].get() : nullptr, profile.perkBgs[static_cast<size_t>(level)], active);
  if (i < allWeaponsIndex.size()) {
    if (WeaponIndex* w = allWeaponsIndex[i].get()) w->index = perk;
  }
  if (i < allIcons.size()) SetImage(allIcons[i], profile.perkIcons[static_cast<size_t>(perk)], active);
}

// Changes just the pictures. The slot must already be unlocked and enabled, and its number in
// range.
void WeaponSelection::ShowInSlot(int slot, int perk, int level) {
  const PlayerData& profile = app().Service<PlayerData>();
  const auto s = static_cast<size_t>(slot);
  if (ui::Button* b = perkSlots[s].get()) {
    if (auto* img = b->gameObject().GetComponent<ui::Image>()) img->sprite = profile.perkBgs[static_cast<size_t>(level)];
  }
  SetImage(perkIcons[s], profile.perkIcons[static_cast<size_t>(perk)], true);
}

// Clears all tiles and slots before filling them, since otherwise a character with fewer perks
// would keep pictures of the one shown before. If the character is not owned, the slots stay
// locked.
void WeaponSelection::ChangeDefaultWeapons(int characterIndex) {
  PlayerData& profile = app().Service<PlayerData>();
  selectedPerkSlot = 0;
  for (size_t i = 0; i < allWeapons.size(); ++i) SetTile(i, 0, 0, false);
  for (size_t s = 0; s < perkSlots.size(); ++s) {
    Look(perkSlots[s].get(), profile.perkBgs[0], false);
    SetImage(perkIcons[s], {}, false);
    SetActive(perkLocks[s], true);
  }
  const std::vector<PerkTile> tiles = GridTiles(profile, characterIndex);
  for (size_t i = 0; i < tiles.size() && i < allWeapons.size(); ++i) SetTile(i, tiles[i].perk, tiles[i].level, true);
  const CharacterData* c = FindOwned(profile, characterIndex);
  if (!c) return;
  for (size_t s = 0; s < perkSlots.size(); ++s) {
    // A slot opens only on the value 1. An open slot stays empty when its perk is -1 or is not
    // among the character's perks.
    if (c->availableSlots[s] != 1) continue;
    Look(perkSlots[s].get(), profile.perkBgs[0], true);
    SetActive(perkLocks[s], false);
    const int perk = c->selectedPerks[s];
    if (perk == -1) continue;
    if (const WeaponData* w = FindPerk(c->weaponData, perk)) ShowInSlot(static_cast<int>(s), perk, w->level);
  }
}

// Title and description are updated even without a current character; the buttons are then left
// alone. An index out of range gives an empty title.
void WeaponSelection::SelectWeapon(int index) {
  weaponIndex = index;
  SetText(titleText, index >= 0 && index < kWeaponCount ? names[static_cast<size_t>(index)] : std::string());
  SetText(descriptionText, GetDescription(index));
  CharacterSelection* roster = CharacterSelection::Instance();
  CharacterData* c = roster ? roster->OnShow() : nullptr;
  if (!c) return;
  Enable(roster->equipPerkButton, !IsEquipped(*c, index));
  // A perk the character has offers Equip and Upgrade, and a teachable one offers Learn instead.
  // For any other perk the visible buttons stay as they were.
  if (const WeaponData* w = FindPerk(c->weaponData, index)) {
    Show(roster->upgradePerkButton, true);
    Show(roster->equipPerkButton, true);
    Show(roster->unlockPerkButton, false);
    Enable(roster->upgradePerkButton, w->level < kMaxWeaponLevel);
  } else if (FindPerk(app().Service<PlayerData>().teachablePerkList, index)) {
    Show(roster->upgradePerkButton, false);
    Show(roster->equipPerkButton, false);
    Show(roster->unlockPerkButton, true);
  }
}

void WeaponSelection::EqiupPerk() {
  CharacterSelection* roster = CharacterSelection::Instance();
  CharacterData* c = roster ? roster->OnShow() : nullptr;
  switch (EquipPerk(c, weaponIndex, selectedPerkSlot)) {
    case EquipOutcome::Equipped:
      // Relies on Equipped being returned only for a character that has this perk, as neither
      // pointer is checked here.
      ShowInSlot(selectedPerkSlot, weaponIndex, FindPerk(c->weaponData, weaponIndex)->level);
      Enable(roster->equipPerkButton, false);
      break;
    case EquipOutcome::AlreadyEquipped: app().log().Info("Already Equipped"); break;
    default: break;
  }
}

void WeaponSelection::UpgradePerkPopUp(bool isUpgrade) {
  CharacterSelection* roster = CharacterSelection::Instance();
  CharacterData* c = roster ? roster->OnShow() : nullptr;
  WeaponData* w = c ? FindPerk(c->weaponData, weaponIndex) : nullptr;
  if (!w) return;
  if (w->level >= kMaxWeaponLevel) {
    Enable(roster->upgradePerkButton, false);
    SetActive(upgradePopUp, false);
    return;
  }
  if (!isUpgrade) {
    upgradeValue = static_cast<float>(PerkUpgradeCost(w->level));
    SetText(upgradePerkText, "Are you sure you want to spend " + std::to_string(static_cast<int>(upgradeValue)) +
                                 " XP to upgrade this perk to level " + std::to_string(w->level + 1) + " ?");
    SetActive(upgradePopUp, true);
    return;
  }
  SetActive(upgradePopUp, false);
  ++w->level;
  const int index = c->index, perk = weaponIndex, raised = w->level;
  roster->UpdateMoney(static_cast<int>(upgradeValue), 0, false, [this, roster, index, perk, raised](const CurrencyReply& r) {
    if (r.applied) {
      roster->SaveCharacter(index);
      return;
    }
    // Not paid: the screen takes the level back, as the backend would refuse it.
    roster->TakeBackPerk(index, perk, raised - 1);
    ChangeDefaultWeapons(index);
  });
  app().Service<PlayerData>().MissionProgress(kMissionUpgrade);
  if (w->level >= kMaxWeaponLevel) Enable(roster->upgradePerkButton, false);
  ChangeDefaultWeapons(index);
}

void WeaponSelection::CancelUpgrade() { SetActive(upgradePopUp, false); }

void WeaponSelection::SelectSlot(int slot) {
  // Keeps selectedPerkSlot usable as an array index, which LateUpdate does without a check.
  if (slot < 0 || slot >= kPerkSlotCount) return;
  selectedPerkSlot = slot;
  isSlotChanged = false;
}

void WeaponSelection::LateUpdate() {
  ui::RectTransform* marker = indicator.get();
  ui::RectTransform* anchor = perkSlotsIndicator[static_cast<size_t>(selectedPerkSlot)].get();
  if (!marker || !anchor) return;
  if (!isSlotChanged) {
    isSlotChanged = true;
    // Re-attached to the slot's anchor where it stands on screen, then glides in.
    const ui::Rect before = marker->worldRect();
    // Both rectangles are read before the parent changes, because SetParent with false keeps the
    // local values and the marker would jump. The difference of the centres becomes the new
    // offset: from a slot centred at 175 to one at 555 it is -380, which leaves the marker where
    // it was.
    const ui::Rect there = anchor->worldRect();
    marker->transform().SetParent(&anchor->transform(), false);
    marker->anchoredPosition = {before.x + before.width / 2 - (there.x + there.width / 2), kIndicatorHeight};
    return;
  }
  float& x = marker->anchoredPosition.x;
  // Covers a share of the remaining distance, so the glide slows as it arrives: at a share of
  // 0.25, -380 becomes -285. The cap of 1 keeps a long frame from overshooting.
  x += (0.f - x) * std::min(1.f, kIndicatorGlide * static_cast<float>(app().time().deltaTime()));
  marker->anchoredPosition.y = kIndicatorHeight;
  // At exactly 0, the next call attaches the marker again, which picks up a slot changed without
  // SelectSlot, as in ChangeDefaultWeapons.
  if (x == 0.f) isSlotChanged = false;
}

// Reads the index at the time of the click, so it follows the perk SetTile last put on this tile.
void WeaponIndex::Select() {
  if (WeaponSelection* perks = WeaponSelection::Instance()) perks->SelectWeapon(index);
}

void SlotIndex::Select() {
  if (WeaponSelection* perks = WeaponSelection::Instance()) perks->SelectSlot(slot);
}

}  // namespace zv::game
