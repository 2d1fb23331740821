#pragma once
// The roster: browse the twelve characters, pick the one to play, unlock characters with
// diamonds (or by referrals for the Goblin), raise levels with experience, and upload the
// owned characters. It drives the perk loadout (WeaponSelection) for the character on show.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/routine/routine.h"
#include "platform/ui/sprite.h"
#include "progression/currency_update.h"
#include "progression/player_data.h"
#include "progression/roster_rules.h"

namespace zv::ui {
class Button;
class Image;
class PageView;
class RectTransform;
class Slider;
class Text;
}  // namespace zv::ui

namespace zv::game {

// How long the level bars and the next-level cost count to their new values.
inline constexpr double kLevelCounterSeconds = 0.5;

class CharacterSelection : public Component {
 public:
  static CharacterSelection* Instance();

  int selectedCharacterIndex = 0;
  std::array<float, kMaxCharacterLevel + 1> characterLevelUpXP = kCharacterLevelUpXP;
  std::vector<std::string> referrals;

  // Scene references.
  std::array<Ref<GameObject>, kCharacterCount> characters;
  std::array<Ref<ui::Text>, 2> characterNameText;
  std::array<Ref<ui::Text>, 2> characterLevelText;
  Ref<ui::Slider> currentLevelSlider;
  Ref<ui::Slider> nextLevelSlider;
  Ref<ui::Text> nextLevelXPTag;
  Ref<ui::Text> unlockCharacterText;
  Ref<GameObject> unlockConfirmPopUp;
  Ref<ui::Text> perksPageText;
  Ref<ui::PageView> horizontalScrollSnap;
  Ref<GameObject> levelUpParticle;
  Ref<GameObject> character;  // the display panel, on the main screen or in the roster
  Ref<ui::RectTransform> mainMenuCharacterPosition;
  Ref<ui::RectTransform> characterSelectionMenuPosition;
  Ref<GameObject> rosterPanel;
  Ref<ui::Button> levelUpButton, unlockCharacterButton, equipPerkButton, unlockPerkButton, upgradePerkButton;
  std::array<Ref<GameObject>, kCharacterCount> obj;  // special panels of characters 8 and up
  Ref<GameObject> levelSlider;
  Ref<GameObject> referralsSlider;
  Ref<GameObject> referralsLoading;
  Ref<ui::Button> referralUnlockButton;  // on the referral character's panel: usable once every mark is filled
  double levelUpFlashSeconds = 1.5;
  std::vector<Ref<ui::Slider>> sliders;
  std::vector<Ref<ui::Image>> images;
  ui::Sprite emptyImage, fillImage;
  // The main menu's experience and diamond figures.
  std::vector<Ref<ui::Text>> xpTexts, diamondTexts;

  void SetDefaults();
  void OpenCharacterSelectionMenu();
  void CloseCharacterSelectionMenu();
  void ChangeCharacter(bool next);
  void SetPageText();
  void ValidateCharacter();
  void LevelUpCharacter();
  void OpenUnlockCharacterConfirmPopUp(bool isConfirm);
  void CancelUnlockCharacter();
  void UnlockCharacterFinal(const std::string& resp, int charIndex, int price);
  void UploadCharacterDetails();
  // The currency update ("Add" or "Sub"); `then` runs with its reply.
  void UpdateMoney(int xp, int diamonds, bool isAdd, std::function<void(const CurrencyReply&)> then = {});
  void UnlockPerk();
  // The roster's back button: leaves (uploading the roster) unless the character on show is not owned.
  void LeaveRoster();

  // Writes the profile's balances into the main menu's figures.
  void ShowBalances();
  // After a paid change is settled: sends that character's record at once, so a level or
  // perk that was paid for is never lost with the app.
  // A perk change whose payment the backend refused: back to `level` (0: not learned).
  void TakeBackPerk(int characterIndex, int perkIndex, int level);
  // `refused` runs when the backend will not take the character as it is here.
  void SaveCharacter(int characterIndex, std::function<void()> refused = {});
  CharacterData* OnShow();
  bool uploading() const { return IsRunning(upload_); }
  // A currency update or a character save started by a paid change is still running.
  bool PaidChangesRunning();

 protected:
  void Start() override;

 private:
  Routine UnlockCharacter(int index, int price);
  Routine UploadAll();
  Routine SendCharacter(int characterIndex, std::function<void()> refused);
  Routine CheckMyReferrals();
  Routine Celebrate();
  Routine Count(std::function<void(float)> show, float start, float target, double duration);
  void ShowCharacter(int index, bool show);
  void SetNameTexts(const std::string& name);
  void SetLevelTexts(const std::string& text);
  void ShowCharacterDisplay(bool show);
  void StartCounters(float fromLevel, float toLevel, float nextLevel, float tagFrom, float tagTo, bool tagMax);
  float ShownTag(float whenMax) const;
  void PlaceDisplay(bool inRoster);

  RoutineId currentLevelSliderCounter_, nextLevelSliderCounter_, nextLevelXpCounter_, checkReferrals_;
  RoutineId unlock_, upload_, celebrate_;
  std::vector<RoutineId> paid_;
};

}  // namespace zv::game
