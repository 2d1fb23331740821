#include "progression/screens/character_selection.h"

#include <cmath>

#include "account/web_services.h"
#include "frontend/audio_manager.h"
#include "platform/core/app.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/image.h"
#include "platform/ui/page_view.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "progression/character_list.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "progression/notification.h"
#include "progression/screens/roster_widgets.h"
#include "progression/screens/weapon_selection.h"
#include "rooms/menu_screens.h"
#include "rooms/room_link.h"

namespace zv::game {

using namespace roster;

namespace {

// Pauses around the unlock and upload requests, so their messages can be read.
constexpr double kRequestPause = 0.5;
constexpr double kMessageSeconds = 1.0;
constexpr double kCelebrateDelay = 1.0;
constexpr int kMissionLevelUp = 12;
constexpr int kLastCharacter = kCharacterCount - 1;

// Shows or hides the menu's waiting message. It hides the routine pause of the same name, so
// pauses in this file must be written zv::Wait; a bare Wait(0.5) would pick this function and turn
// the number into a bool.
void Wait(bool show, const std::string& message = {}) {
  if (MenuScreens* screens = MenuScreens::Instance()) screens->Wait(show, message);
}

void SetSlider(const Ref<ui::Slider>& s, float v) {
  if (ui::Slider* slider = s.get()) slider->SetValue(v);
}

std::string LevelText(int level) { return "Level " + std::to_string(level); }

// Shared by the single save and the upload of all characters, so both send the same fields. Index
// and level travel as one value: index 3 at level 7 becomes "3-7".
std::string CharacterUpdateUrl(const CharacterData& c) {
  return WebServices::Query(
      UrlType::UpdateCharacterDetails,
      {{"CharacterID", std::int64_t{c.characterID}}, {"Zorvane", std::to_string(c.index) + "-" + std::to_string(c.level)},
       {"Perks", PerksText(c.weaponData)}, {"SelectedPerk", SelectedPerkText(c.selectedPerks)}});
}

}  // namespace

CharacterSelection* CharacterSelection::Instance() { return SceneInstance<CharacterSelection>(); }

void CharacterSelection::Start() { SetDefaults(); }

// Null means the selected character is not owned, which is how the rest of the screen tells the
// two cases apart. Ask again after a wait instead of keeping the pointer, because an unlock adds
// to the owned list and can move its records.
CharacterData* CharacterSelection::OnShow() { return FindOwned(app().Service<PlayerData>(), selectedCharacterIndex); }

void CharacterSelection::ShowCharacter(int index, bool show) {
  if (index >= 0 && index < kCharacterCount) SetActive(characters[static_cast<size_t>(index)], show);
}

void CharacterSelection::SetNameTexts(const std::string& name) {
  for (auto& t : characterNameText) SetText(t, name);
}

void CharacterSelection::SetLevelTexts(const std::string& text) {
  for (auto& t : characterLevelText) SetText(t, text);
}

void CharacterSelection::ShowCharacterDisplay(bool show) { SetActive(character, show); }

void CharacterSelection::SetDefaults() {
  for (int i = 0; i < kCharacterCount; ++i) ShowCharacter(i, false);
  // The stored index is clamped because it is later used to index arrays such as characterNames.
  selectedCharacterIndex =
      std::clamp(app().Service<PreferencesStore>().GetInt("SelectedCharacterIndex", 0), 0, kLastCharacter);
  ShowCharacter(selectedCharacterIndex, true);
  if (const CharacterData* c = OnShow()) {
    SetNameTexts(c->name);
    SetLevelTexts(LevelText(c->level));
  }
  if (WeaponSelection* perks = WeaponSelection::Instance()) perks->ChangeDefaultWeapons(selectedCharacterIndex);
}

// One display object serves both the main menu and the roster, so it is moved between two markers.
// If the marker asked for is missing, it stays where it is.
void CharacterSelection::PlaceDisplay(bool inRoster) {
  GameObject* display = character.get();
  ui::RectTransform* layout = (inRoster ? characterSelectionMenuPosition : mainMenuCharacterPosition).get();
  if (!display || !layout) return;
  // The layout marker sits where the display belongs; the display takes its parent and place.
  display->transform().SetParent(layout->transform().parent(), false);
  if (auto* rect = display->GetComponent<ui::RectTransform>()) rect->CopyLayoutFrom(*layout);
}

void CharacterSelection::OpenCharacterSelectionMenu() {
  SetActive(rosterPanel, true);
  PlaceDisplay(true);
  if (WeaponSelection* perks = WeaponSelection::Instance()) {
    perks->selectedPerkSlot = 0;
    perks->isSlotChanged = false;
  }
  if (const CharacterData* c = OnShow()) {
    // The sliders and the tag are set outright first. The counters in ValidateCharacter start from
    // what is shown, so without this, opening the menu would sweep them from old values.
    SetSlider(currentLevelSlider, static_cast<float>(c->level));
    if (c->level >= kMaxCharacterLevel) {
      SetSlider(nextLevelSlider, kMaxCharacterLevel);
      SetText(nextLevelXPTag, "MAX");
    } else {
      SetSlider(nextLevelSlider, static_cast<float>(c->level + 1));
      // characterLevelUpXP is indexed by the level to be reached: at level 3 the tag shows entry
      // 4.
      SetText(nextLevelXPTag, std::to_string(static_cast<int>(characterLevelUpXP[static_cast<size_t>(c->level + 1)])));
    }
  }
  ValidateCharacter();
}

void CharacterSelection::CloseCharacterSelectionMenu() {
  // The roster does not close on a character the player does not own, so one that was only browsed
  // cannot become his skin in the room.
  if (!OnShow()) return;
  PlaceDisplay(false);
  SetActive(rosterPanel, false);
  if (RoomLink::LocalActor() > 0) {
    RoomLink::SetPlayerProperties(RoomLink::LocalActor(),
                                  {Prop(vocab::player::PlayerSkinIndex, static_cast<int32_t>(selectedCharacterIndex))});
  }
}

void CharacterSelection::LeaveRoster() {
  // Tested here as well, since otherwise the upload would start although the close below had been
  // refused.
  if (!OnShow()) return;
  CloseCharacterSelectionMenu();
  UploadCharacterDetails();
}

// Steps through all characters, owned or not, and wraps at both ends: next from kLastCharacter
// gives 0, and back from 0 gives kLastCharacter.
void CharacterSelection::ChangeCharacter(bool next) {
  ShowCharacter(selectedCharacterIndex, false);
  selectedCharacterIndex = next ? (selectedCharacterIndex == kLastCharacter ? 0 : selectedCharacterIndex + 1)
                                : (selectedCharacterIndex == 0 ? kLastCharacter : selectedCharacterIndex - 1);
  ShowCharacter(selectedCharacterIndex, true);
  ValidateCharacter();
}

void CharacterSelection::SetPageText() {
  // Pages count from 0, so the first one reads "Page 1"; without a pager the text also shows page
  // 1.
  const int page = horizontalScrollSnap ? horizontalScrollSnap->CurrentPage() : 0;
  SetText(perksPageText, "Page " + std::to_string(page + 1) + " / " + std::to_string(kPerkPageCount));
}

// Gives the cost counter its starting point by reading the tag back. "MAX" is not a number, so the
// caller supplies the value to start from in that case; any other unreadable text gives 0.
float CharacterSelection::ShownTag(float whenMax) const {
  const ui::Text* tag = nextLevelXPTag.get();
  if (!tag || tag->text == "MAX") return whenMax;
  auto v = WebServices::ParseInt(tag->text);
  return v ? static_cast<float>(*v) : 0.f;
}

// Moves in a straight line from start to target: from 2 to 3, half the duration shows 2.5. The
// closing call passes the target itself, so the end value is exact however the frames fall.
Routine CharacterSelection::Count(std::function<void(float)> show, float start, float target, double duration) {
  for (double timer = 0.0; timer < duration; timer += app().time().deltaTime()) {
    show(start + (target - start) * static_cast<float>(timer / duration));
    co_await NextFrame();
  }
  show(target);
}

void CharacterSelection::StartCounters(float fromLevel, float toLevel, float nextLevel, float tagFrom, float tagTo,
                                       bool tagMax) {
  // The old counters are stopped first; otherwise two of them would write to the same slider or
  // tag in turn.
  StopRoutine(currentLevelSliderCounter_);
  StopRoutine(nextLevelSliderCounter_);
  StopRoutine(nextLevelXpCounter_);
  // The counters run on after this call returns, so their lambdas hold copies of the references,
  // not the locals themselves.
  Ref<ui::Slider> current = currentLevelSlider, next = nextLevelSlider;
  Ref<ui::Text> tag = nextLevelXPTag;
  currentLevelSliderCounter_ = StartRoutine(Count([current](float v) { SetSlider(current, v); }, fromLevel, toLevel,
                                                  kLevelCounterSeconds));
  const float nextFrom = nextLevelSlider ? nextLevelSlider->value() : nextLevel;
  nextLevelSliderCounter_ =
      StartRoutine(Count([next](float v) { SetSlider(next, v); }, nextFrom, nextLevel, kLevelCounterSeconds));
  // "MAX" cannot be counted to, so it is written directly. The tag's old counter is already
  // stopped and cannot write a number over it.
  if (tagMax) {
    SetText(nextLevelXPTag, "MAX");
    return;
  }
  const float maxCost = characterLevelUpXP[kMaxCharacterLevel];
  nextLevelXpCounter_ = StartRoutine(Count(
      [tag, tagTo, maxCost](float v) {
        // Comparing floats with == works because Count ends by passing tagTo unchanged.
        const bool end = v == tagTo;
        SetText(tag, end && tagTo == maxCost ? std::string("MAX") : std::to_string(static_cast<int>(v)));
      },
      tagFrom, tagTo, kLevelCounterSeconds));
}

void CharacterSelection::ValidateCharacter() {
  PlayerData& profile = app().Service<PlayerData>();
  WeaponSelection* perks = WeaponSelection::Instance();
  const std::string name = profile.characterNames[static_cast<size_t>(selectedCharacterIndex)];
  for (int i = kFirstSpecialCharacter; i < kCharacterCount; ++i) SetActive(obj[static_cast<size_t>(i)], false);
  StopRoutine(checkReferrals_);
  if (const CharacterData* c = OnShow()) {
    Show(levelUpButton, c->level < kMaxCharacterLevel);
    Show(unlockCharacterButton, false);
    Show(equipPerkButton, true);
    Show(upgradePerkButton, true);
    SetLevelTexts(LevelText(c->level));
    SetActive(levelSlider, true);
    SetActive(referralsSlider, false);
    const float from = currentLevelSlider ? currentLevelSlider->value() : static_cast<float>(c->level);
    if (c->level >= kMaxCharacterLevel) {
      StartCounters(from, kMaxCharacterLevel, kMaxCharacterLevel, 0.f, 0.f, true);
    } else {
      const float currentCost = characterLevelUpXP[static_cast<size_t>(c->level)];
      StartCounters(from, static_cast<float>(c->level), static_cast<float>(c->level + 1), ShownTag(currentCost),
                    characterLevelUpXP[static_cast<size_t>(c->level + 1)], false);
    }
    if (perks && !c->weaponData.empty()) perks->SelectWeapon(static_cast<int>(c->weaponData.front().index));
  } else {
    Show(levelUpButton, false);
    Show(unlockCharacterButton, true);
    // the price is on the button, not only in the question after it
    if (ui::Button* b = unlockCharacterButton.get()) {
      if (auto* label = b->gameObject().GetComponentInChildren<ui::Text>()) {
        const int price = UnlockPrice(selectedCharacterIndex);
        label->text = price > 0 ? "Unlock for " + std::to_string(price) + " Diamonds" : "Unlock for free";
      }
    }
    Show(equipPerkButton, false);
    Show(upgradePerkButton, false);
    Show(unlockPerkButton, false);
    SetLevelTexts(LevelText(1));
    if (selectedCharacterIndex >= kFirstSpecialCharacter) {
      Show(unlockCharacterButton, false);
      SetActive(obj[static_cast<size_t>(selectedCharacterIndex)], true);
    }
    const bool referral = selectedCharacterIndex == kReferralCharacter;
    SetActive(referralsSlider, referral);
    SetActive(levelSlider, !referral);
    if (referral) {
      Enable(referralUnlockButton, false);
      checkReferrals_ = StartRoutine(CheckMyReferrals());
    }
    const float from = currentLevelSlider ? currentLevelSlider->value() : 1.f;
    StartCounters(from, 1.f, 2.f, ShownTag(0.f), characterLevelUpXP[2], false);
    const DefaultData* d = DefaultsOf(profile, selectedCharacterIndex);
    if (perks && d && !d->weaponData.empty()) perks->SelectWeapon(static_cast<int>(d->weaponData.front().index));
  }
  if (perks) perks->ChangeDefaultWeapons(selectedCharacterIndex);
  SetNameTexts(name);
}

void CharacterSelection::LevelUpCharacter() {
  PlayerData& profile = app().Service<PlayerData>();
  CharacterData* c = OnShow();
  if (!c || c->level >= kMaxCharacterLevel) return;
  const int cost = static_cast<int>(characterLevelUpXP[static_cast<size_t>(c->level + 1)]);
  if (cost > profile.xp) {
    ShowNotification(app(), "Level " + std::to_string(c->level + 1) + " needs " + std::to_string(cost) + " XP; you have " +
                                std::to_string(profile.xp) + ".");
    return;
  }
  const int index = c->index;
  // A level the backend refuses (its payment or its save) goes back on screen at once.
  auto takeBack = [this, index, before = *c, teachables = profile.teachablePerkList] {
    PlayerData& p = app().Service<PlayerData>();
    for (CharacterData& owned : p.characterData) {
      if (owned.index == index) owned = before;
    }
    p.teachablePerkList = teachables;
    if (selectedCharacterIndex == index) ValidateCharacter();
  };
  UpdateMoney(cost, 0, false, [this, index, takeBack](const CurrencyReply& r) {
    if (r.applied) {
      SaveCharacter(index, takeBack);
    } else {
      takeBack();
    }
  });
  profile.MissionProgress(kMissionLevelUp);
  RaiseLevel(profile, *c);
  Show(levelUpButton, c->level < kMaxCharacterLevel);
  Show(unlockCharacterButton, false);
  Show(equipPerkButton, true);
  Show(upgradePerkButton, true);
  SetLevelTexts(LevelText(c->level));
  const float from = static_cast<float>(c->level - 1);
  if (c->level >= kMaxCharacterLevel) {
    StartCounters(from, kMaxCharacterLevel, kMaxCharacterLevel, 0.f, 0.f, true);
  } else {
    StartCounters(from, static_cast<float>(c->level), static_cast<float>(c->level + 1),
                  ShownTag(characterLevelUpXP[static_cast<size_t>(c->level)]),
                  characterLevelUpXP[static_cast<size_t>(c->level + 1)], false);
  }
  if (WeaponSelection* perks = WeaponSelection::Instance()) {
    if (!c->weaponData.empty()) perks->SelectWeapon(static_cast<int>(c->weaponData.front().index));
    perks->ChangeDefaultWeapons(selectedCharacterIndex);
  }
  SetNameTexts(c->name);
  StopRoutine(celebrate_);
  celebrate_ = StartRoutine(Celebrate());
}

// The button is off during the delay, which spaces out presses, and comes back as the flash
// starts. Another level can therefore be bought while the particles still play.
Routine CharacterSelection::Celebrate() {
  Enable(levelUpButton, false);
  co_await zv::Wait(kCelebrateDelay);
  AudioManager::Instance().Play("LevelUp");
  SetActive(levelUpParticle, true);
  Enable(levelUpButton, true);
  co_await zv::Wait(levelUpFlashSeconds);
  SetActive(levelUpParticle, false);
}

// Serves both steps: false puts the question with the price, true is the player's yes. The
// character display is hidden while the question is open, and either CancelUnlockCharacter or the
// unlock routine brings it back.
void CharacterSelection::OpenUnlockCharacterConfirmPopUp(bool isConfirm) {
  const int price = UnlockPrice(selectedCharacterIndex);
  if (!isConfirm) {
    ShowCharacterDisplay(false);
    SetText(unlockCharacterText,
            "Are you sure you want to unlock this character for " + std::to_string(price) + " Diamonds ?");
    SetActive(unlockConfirmPopUp, true);
    return;
  }
  SetActive(unlockConfirmPopUp, false);
  // A second yes during a running unlock is ignored, so two requests with a price cannot overlap.
  if (IsRunning(unlock_)) return;
  unlock_ = StartRoutine(UnlockCharacter(selectedCharacterIndex, price));
}

void CharacterSelection::CancelUnlockCharacter() {
  SetActive(unlockConfirmPopUp, false);
  ShowCharacterDisplay(true);
}

Routine CharacterSelection::UnlockCharacter(int index, int price) {
  PlayerData& profile = app().Service<PlayerData>();
  const std::string name = profile.characterNames[static_cast<size_t>(index)];
  ShowCharacterDisplay(false);
  Wait(true, "Unlocking " + name + " Please wait...");
  co_await zv::Wait(kRequestPause);
  std::string perks, selected;
  if (const DefaultData* d = DefaultsOf(profile, index); d && d->weaponData.size() >= 2) {
    perks = std::to_string(static_cast<int>(d->weaponData[0].index)) + "-1," +
            std::to_string(static_cast<int>(d->weaponData[1].index)) + "-1";
    selected = std::to_string(static_cast<int>(d->weaponData[0].index));
  }
  const std::string zorvane = std::to_string(index) + "-1";
  const std::string url = WebServices::Query(
      UrlType::UnlockCharacter, {{"UserID", std::int64_t{profile.userID}}, {"Zorvane", zorvane}, {"Perks", perks},
                                 {"SelectedPerk", selected}, {"Diamonds", std::int64_t{price}}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "CharacterSelection_UnlockCharacter", r.error);
  } else {
    switch (WebServices::MatchStatus(r.text, {"Please provide all data",
                                              "You dont have sufficient diamonds to unlock this character",
                                              kNotEnoughReferralsText})) {
      case 0: app().log().Warn("CharacterSelection_UnlockCharacter: Please provide all data"); break;
      case 1: Wait(true, "You don't have enough money to unlock this character."); break;
      case 2: Wait(true, kNotEnoughReferralsText); break;
      default:
        if (WebServices::ParseInt(r.text)) {
          Wait(true, name + " Unlocked..!!");
          UnlockCharacterFinal(std::string(WebServices::Trim(r.text)), index, price);
        } else {
          app().log().Warn("CharacterSelection_UnlockCharacter: unexpected reply");
        }
    }
  }
  co_await zv::Wait(kMessageSeconds);
  Wait(false);
  ShowCharacterDisplay(true);
}

void CharacterSelection::UnlockCharacterFinal(const std::string& resp, int charIndex, int price) {
  PlayerData& profile = app().Service<PlayerData>();
  // The backend took the price: the balance shows it now, and a learn cannot spend it again.
  profile.diamonds = std::max(0, profile.diamonds - price);
  ShowBalances();
  ShowCharacterDisplay(true);
  if (!FindOwned(profile, charIndex)) {
    auto id = WebServices::ParseInt(resp);
    profile.characterData.push_back(NewCharacter(profile, charIndex, id ? static_cast<int>(*id) : 0));
  }
  ValidateCharacter();
}

void CharacterSelection::UploadCharacterDetails() {
  // One upload at a time; a call during a running one is dropped.
  if (IsRunning(upload_)) return;
  upload_ = StartRoutine(UploadAll());
}

Routine CharacterSelection::UploadAll() {
  // A paid change still waiting for its currency reply or its own save goes first.
  co_await Until([this] { return !PaidChangesRunning(); });
  ShowCharacterDisplay(false);
  Wait(true, "Updating Data. Please Wait.");
  PlayerData& profile = app().Service<PlayerData>();
  std::vector<CharacterData> owned = profile.characterData;
  bool notPaid = false;
  const char* notPaidText = kLevelNotPaidText;
  for (const CharacterData& c : owned) {
    const std::string url = CharacterUpdateUrl(c);
    HttpResult r = co_await WebServices::Get(url);
    if (!r.ok()) {
      WebServices::LogRequestError(app().log(), "CharacterSelection_UploadCharacterDetails", r.error);
      Wait(true, "Data update failure. Try again.");
    } else if (int status = WebServices::MatchStatus(r.text, {"Please provide all data", kLevelNotPaidText,
                                                               kPerkNotPaidText});
               status == 0) {
      Wait(true, "Data update failure. Data missing.");
    } else if (status >= 1) {
      notPaid = true;
      notPaidText = status == 1 ? kLevelNotPaidText : kPerkNotPaidText;
    }
  }
  auto& prefs = app().Service<PreferencesStore>();
  prefs.SetInt("SelectedCharacterIndex", selectedCharacterIndex);
  prefs.Save();
  // A refused level is not reported as saved; the toast outlasts the waiting screen.
  Wait(true, notPaid ? notPaidText : "Data updated successfully.");
  if (notPaid) ShowNotification(app(), notPaidText);
  co_await zv::Wait(kMessageSeconds);
  Wait(false);
  ShowCharacterDisplay(true);
}

void CharacterSelection::TakeBackPerk(int characterIndex, int perkIndex, int level) {
  CharacterData* c = FindOwned(app().Service<PlayerData>(), characterIndex);
  if (!c) return;
  auto& perks = c->weaponData;
  if (level <= 0) {
    std::erase_if(perks, [&](const WeaponData& w) { return static_cast<int>(w.index) == perkIndex; });
  } else if (WeaponData* w = FindPerk(perks, perkIndex)) {
    w->level = level;
  }
  ShowNotification(app(), kPerkNotPaidText);
}

void CharacterSelection::SaveCharacter(int characterIndex, std::function<void()> refused) {
  paid_.push_back(StartRoutine(SendCharacter(characterIndex, std::move(refused))));
}

// Drops finished routines from the list while it looks, so paid_ does not grow with each purchase.
// Until calls it repeatedly.
bool CharacterSelection::PaidChangesRunning() {
  std::erase_if(paid_, [this](RoutineId id) { return !IsRunning(id); });
  return !paid_.empty();
}

Routine CharacterSelection::SendCharacter(int characterIndex, std::function<void()> refused) {
  const CharacterData* c = FindOwned(app().Service<PlayerData>(), characterIndex);
  if (!c) co_return;
  const std::string url = CharacterUpdateUrl(*c);
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "CharacterSelection_UploadCharacterDetails", r.error);
  } else if (int status = WebServices::MatchStatus(r.text, {"Character updated successfully", kLevelNotPaidText,
                                                             kPerkNotPaidText});
             status != 0) {
    app().log().Warn("CharacterSelection_UploadCharacterDetails: " + std::string(WebServices::Trim(r.text)));
    if (status >= 1) {
      ShowNotification(app(), status == 1 ? kLevelNotPaidText : kPerkNotPaidText);
      if (refused) refused();
    }
  }
}

// Adds this screen's balances and waiting message to the free function of the same name, which
// must be called as game::UpdateMoney because this member hides it. `then` also receives replies
// that were not applied, so it has to check r.applied itself.
void CharacterSelection::UpdateMoney(int xp, int diamonds, bool isAdd, std::function<void(const CurrencyReply&)> then) {
  paid_.push_back(StartRoutine(game::UpdateMoney(
      xp, diamonds, isAdd,
      [this, then = std::move(then)](const CurrencyReply& r) {
        // The balances are refreshed before `then`, so the figures on screen are current when it
        // runs.
        if (r.applied) ShowBalances();
        if (then) then(r);
      },
      [](bool busy) { Wait(busy, busy ? "Please Wait..." : ""); })));
}

void CharacterSelection::ShowBalances() {
  const PlayerData& profile = app().Service<PlayerData>();
  for (auto& t : xpTexts) SetText(t, std::to_string(profile.xp));
  for (auto& t : diamondTexts) SetText(t, std::to_string(profile.diamonds));
}

void CharacterSelection::UnlockPerk() {
  PlayerData& profile = app().Service<PlayerData>();
  WeaponSelection* perks = WeaponSelection::Instance();
  CharacterData* c = OnShow();
  if (!perks || !CanLearnPerk(profile, c, perks->weaponIndex)) return;
  const int index = c->index, perk = perks->weaponIndex;
  UpdateMoney(0, kLearnPerkDiamonds, false, [this, index, perk](const CurrencyReply& r) {
    if (r.applied) {
      SaveCharacter(index);
      return;
    }
    TakeBackPerk(index, perk, 0);
    ValidateCharacter();
  });
  const int slot = perks->selectedPerkSlot;
  c->weaponData.push_back(*FindPerk(profile.teachablePerkList, perks->weaponIndex));
  const int learned = perks->weaponIndex;
  ValidateCharacter();
  perks->selectedPerkSlot = slot;
  perks->SelectWeapon(learned);
}

// Fills one slider per referral: with five sliders and three referrals, the first three are full
// and the button stays off.
Routine CharacterSelection::CheckMyReferrals() {
  SetActive(referralsLoading, true);
  const std::string url = WebServices::Query(UrlType::MyReferrals, {{"ReferCode", app().Service<PlayerData>().referCode}});
  HttpResult r = co_await WebServices::Get(url);
  if (!r.ok()) {
    WebServices::LogRequestError(app().log(), "CharacterSelection_CheckMyReferrals", r.error);
  } else if (int status = WebServices::MatchStatus(r.text, {"Please provide ReferCode", "No Referrals Yet"});
             status >= 0) {
    app().log().Info("CharacterSelection_CheckMyReferrals: " + std::string(WebServices::Trim(r.text)));
  } else if (auto rows = WebServices::ReadRows(r.text)) {
    referrals.clear();
    for (const JsonRow& row : *rows) referrals.push_back(row.Get("Username"));
  }
  // Runs after errors and status texts too, and then draws the list as it was before the request.
  for (size_t i = 0; i < sliders.size(); ++i) {
    SetSlider(sliders[i], i < referrals.size() ? 1.f : 0.f);
    if (i < images.size()) {
      if (ui::Image* img = images[i].get()) img->sprite = i < referrals.size() ? fillImage : emptyImage;
    }
  }
  // The number of sliders is the number of referrals needed. The empty test matters because with
  // no sliders 0 >= 0 would switch the button on.
  Enable(referralUnlockButton, !sliders.empty() && referrals.size() >= sliders.size());
  SetActive(referralsLoading, false);
}

}  // namespace zv::game
