/*
 * Creates the objects of the "Characters" and "Perks" screens, the character card and the reward
 * buttons, and connects them to CharacterSelection, WeaponSelection and MenuRewards, which share
 * one "RosterManagers" object. The helpers keep no state of their own: they store references to
 * what they create in those components, and the button listeners call back into them. So the
 * components have to exist before the helpers run, and the roster screen before the display that
 * marks a place on it. Both screens start hidden and are opened from buttons already present on
 * the main screen.
 */
#include "progression/screens/roster_screens.h"

#include "account/web_config.h"
#include "frontend/menu_kit.h"
#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/page_view.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "progression/advertise.h"
#include "progression/notification.h"
#include "progression/screens/character_selection.h"
#include "progression/screens/menu_rewards.h"
#include "progression/screens/weapon_selection.h"
#include "rooms/menu_screens.h"

namespace zv::game {

using namespace menu;

namespace {

// Display names of the perks by index.
constexpr std::array<const char*, kWeaponCount> kPerkNames = {
    "Punch",          "Kick",        "Freeze Player", "Freeze Ball",   "Teleport",       "Swap Player",
    "Dash",           "Magnet",      "Ring Shield",   "Vacuum",        "Spring Trap",    "Goalpost Shield",
    "Player Portal",  "Ball Portal", "Powercharge",   "Speed",         "Shockwave",      "Ball Shockwave",
    "Blind",          "Reverse Magnet", "Wall Block", "Invert Controls", "Double XP",     "Double Diamonds"};

// Positions are the top-left corner relative to the parent, with y growing downwards.
constexpr Vec2 kBackTopLeft{1620.f, 40.f};
constexpr Vec2 kBackSize{260.f, 90.f};
// The character display: a card on the main screen, large in the roster.
constexpr Vec2 kMainDisplayTopLeft{150.f, 870.f};
constexpr Vec2 kMainDisplaySize{560.f, 180.f};
constexpr Vec2 kRosterDisplayTopLeft{460.f, 170.f};
constexpr Vec2 kRosterDisplaySize{1000.f, 440.f};
// Tiles repeat every 220 units (200 + 20) and slots every 190 (150 + 40).
constexpr float kTile = 200.f;
constexpr float kTileGap = 20.f;
constexpr float kSlot = 150.f;
constexpr float kSlotGap = 40.f;
constexpr double kLevelUpFlashSeconds = 1.5;
// Not quite opaque (alpha 220 of 255), so the slot stays faintly visible under its lock.
const ui::Color kLocked = ui::Color::Bytes(8, 12, 26, 220);

// Sizes an element by fractions of its parent, with no fixed offset or size, so that it follows
// the parent when that is resized. The character display needs this because it has a small and a
// large place: a portrait from 0.02 to 0.42 is 224 wide in the 560 card and 400 wide in the 1000
// roster display.
void Fill(GameObject* go, Vec2 min, Vec2 max) {
  auto* r = go->GetComponent<ui::RectTransform>();
  r->SetLayout({min, max, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f}});
}

// Takes no pointer input, so a click on an icon reaches the button behind it. The sprite may be
// empty when it is chosen later, as for perk and referral icons.
ui::Image* Picture(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                   const ui::Sprite& sprite) {
  auto* img = Node(s, name, parent, topLeft, size)->AddComponent<ui::Image>();
  img->sprite = sprite;
  img->preserveAspect = true;
  img->raycastTarget = false;
  return img;
}

// The screen is returned hidden. Children are added to it in that state, and whoever opens it must
// activate it.
GameObject* Screen(Scene& s, GameObject* canvas, const std::string& name, const std::string& heading) {
  GameObject* screen = Stretched(s, name, canvas, kBackground);
  Label(s, "Heading", screen, {100.f, 40.f}, {1000.f, 90.f}, heading, kTitleSize)->fontStyle = ui::font_style::kBold;
  screen->SetActive(false);
  return screen;
}

// A shaded question with Yes and No.
GameObject* Question(Scene& s, GameObject* screen, const std::string& name, Ref<ui::Text>& text,
                     std::function<void()> yes, std::function<void()> no) {
  // The question starts empty: its label is handed out through `text`, to be written before the
  // popup is shown. Neither button closes the popup by itself, so both callbacks have to, as
  // UpgradePerkPopUp(true) and CancelUpgrade do.
  GameObject* popup = Stretched(s, name, screen, kShade);
  GameObject* card = Panel(s, "Card", popup, {460.f, 340.f}, {1000.f, 400.f}, kCard);
  text.Reset(Label(s, "Text", card, {40.f, 30.f}, {920.f, 200.f}, "", kHeadingSize, ui::TextAnchor::MiddleCenter));
  Button(s, "YesButton", card, {180.f, 260.f}, {280.f, 100.f}, "Yes", kOrange)->onClick.AddListener(std::move(yes));
  Button(s, "NoButton", card, {540.f, 260.f}, {280.f, 100.f}, "No", kBlue)->onClick.AddListener(std::move(no));
  popup->SetActive(false);
  return popup;
}

// There is a single display, created at its main screen place. The two marker nodes draw nothing
// and record where it belongs on either screen, so its layout constants are used both for the
// marker and for the panel.
void BuildDisplay(Scene& s, const RosterPlaces& places, GameObject* rosterScreen, CharacterSelection& cs) {
  GameObject* mainMarker = Node(s, "MainMenuCharacterPosition", places.mainScreen, kMainDisplayTopLeft, kMainDisplaySize);
  GameObject* rosterMarker =
      Node(s, "CharacterSelectionMenuPosition", rosterScreen, kRosterDisplayTopLeft, kRosterDisplaySize);
  cs.mainMenuCharacterPosition.Reset(mainMarker->GetComponent<ui::RectTransform>());
  cs.characterSelectionMenuPosition.Reset(rosterMarker->GetComponent<ui::RectTransform>());

  GameObject* display = Panel(s, "CharacterDisplay", places.mainScreen, kMainDisplayTopLeft, kMainDisplaySize, kCard);
  display->GetComponent<ui::Image>()->raycastTarget = false;
  // One hidden portrait per character. The position in cs.characters equals the character index
  // and the number in the sprite name, so the three must stay in step.
  for (int i = 0; i < kCharacterCount; ++i) {
    ui::Image* portrait = Picture(s, "Character" + std::to_string(i), display, {0.f, 0.f}, {1.f, 1.f},
                                  {"portrait/" + std::to_string(i), {128.f, 128.f}});
    // Replaces the 1 by 1 size given on creation, which is just a placeholder. The name and level
    // labels below are handled in the same way.
    Fill(&portrait->gameObject(), {0.02f, 0.05f}, {0.42f, 0.95f});
    portrait->gameObject().SetActive(false);
    cs.characters[static_cast<size_t>(i)].Reset(&portrait->gameObject());
  }
  ui::Text* name = Label(s, "CharacterName", display, {0.f, 0.f}, {1.f, 1.f}, "", kHeadingSize);
  name->fontStyle = ui::font_style::kBold;
  Fill(&name->gameObject(), {0.46f, 0.1f}, {0.98f, 0.5f});
  ui::Text* level = Label(s, "CharacterLevel", display, {0.f, 0.f}, {1.f, 1.f}, "", kBodySize,
                          ui::TextAnchor::MiddleLeft, kOrange);
  Fill(&level->gameObject(), {0.46f, 0.5f}, {0.98f, 0.9f});
  // Entry 0 of the name and level arrays is the display's pair; BuildPerks fills entry 1 with the
  // labels of the perk screen.
  cs.characterNameText[0].Reset(name);
  cs.characterLevelText[0].Reset(level);
  cs.character.Reset(display);
}

// The listeners hold cs by reference, so the component must live as long as these buttons can be
// clicked.
void BuildRoster(Scene& s, GameObject* screen, CharacterSelection& cs) {
  Button(s, "BackButton", screen, kBackTopLeft, kBackSize, "Back", kBlue)->onClick.AddListener([&cs] {
    cs.LeaveRoster();
  });
  Button(s, "PreviousCharacterButton", screen, {220.f, 320.f}, {160.f, 140.f}, "<", kBlue, kTitleSize)
      ->onClick.AddListener([&cs] { cs.ChangeCharacter(false); });
  Button(s, "NextCharacterButton", screen, {1540.f, 320.f}, {160.f, 140.f}, ">", kBlue, kTitleSize)
      ->onClick.AddListener([&cs] { cs.ChangeCharacter(true); });

  // The level bars and the referral bars further down occupy the same rectangle, so just one group
  // may be visible at a time. The referral group starts hidden.
  GameObject* levelBars = Node(s, "LevelBars", screen, {460.f, 640.f}, {1000.f, 150.f});
  Label(s, "LevelCaption", levelBars, {0.f, 0.f}, {220.f, 60.f}, "Level", kBodySize);
  ui::Slider* current = Bar(s, "CurrentLevelBar", levelBars, {230.f, 14.f}, {540.f, 34.f}, kOrange);
  Label(s, "NextCaption", levelBars, {0.f, 80.f}, {220.f, 60.f}, "Next level", kBodySize);
  ui::Slider* next = Bar(s, "NextLevelBar", levelBars, {230.f, 94.f}, {540.f, 34.f}, kBlue);
  // Both bars use the same range, from 0 to the highest level, so their lengths can be compared
  // directly: one level more is the same step on either.
  for (ui::Slider* bar : {current, next}) {
    bar->SetMaxValue(static_cast<float>(kMaxCharacterLevel));
    bar->SetMinValue(0.f);
  }
  cs.nextLevelXPTag.Reset(
      Label(s, "NextLevelXP", levelBars, {790.f, 80.f}, {140.f, 60.f}, "", kBodySize, ui::TextAnchor::MiddleRight));
  Label(s, "XPCaption", levelBars, {935.f, 80.f}, {65.f, 60.f}, "XP", kBodySize, ui::TextAnchor::MiddleLeft, kBlue);
  cs.currentLevelSlider.Reset(current);
  cs.nextLevelSlider.Reset(next);
  cs.levelSlider.Reset(levelBars);

  GameObject* referralBars = Node(s, "ReferralBars", screen, {460.f, 640.f}, {1000.f, 150.f});
  Label(s, "Caption", referralBars, {0.f, 0.f}, {1000.f, 60.f}, "Friends who joined with your refer code", kBodySize);
  // Each mark is an icon with a bar 80 to its right, repeated every 340. The 1000 wide row has
  // room for three: the third icon is at 680 and its bar runs from 760 to 990. A fourth bar would
  // end at 1330, so raising kReferralsToUnlock above three needs a new spacing.
  for (int i = 0; i < kReferralsToUnlock; ++i) {
    const float x = static_cast<float>(i) * 340.f;
    ui::Slider* mark = Bar(s, "Referral" + std::to_string(i), referralBars, {x + 80.f, 94.f}, {230.f, 34.f}, kOrange);
    // One bar stands for one friend, so 1 is full.
    mark->SetMaxValue(1.f);
    cs.sliders.emplace_back(mark);
    // Created without a sprite; emptyImage and fillImage, set after the loop, are the two pictures
    // meant for it. Icons and bars are appended together, so the same position in both lists is
    // the same friend.
    cs.images.emplace_back(Picture(s, "ReferralIcon" + std::to_string(i), referralBars, {x, 76.f}, {70.f, 70.f}, {}));
  }
  cs.emptyImage = {"referral/empty", {64.f, 64.f}};
  cs.fillImage = {"referral/filled", {64.f, 64.f}};
  cs.referralsLoading.Reset(&Label(s, "ReferralsLoading", referralBars, {600.f, 0.f}, {400.f, 60.f}, "Loading...",
                                   kSmallSize, ui::TextAnchor::MiddleRight, kHint)
                                 ->gameObject());
  referralBars->SetActive(false);
  cs.referralsSlider.Reset(referralBars);

  cs.levelUpButton.Reset(Button(s, "LevelUpButton", screen, {460.f, 830.f}, {420.f, 110.f}, "Level Up", kOrange));
  cs.levelUpButton->onClick.AddListener([&cs] { cs.LevelUpCharacter(); });
  // Placed exactly over the Level Up button. Neither is hidden here, so CharacterSelection has to
  // choose which one shows.
  cs.unlockCharacterButton.Reset(Button(s, "UnlockCharacterButton", screen, {460.f, 830.f}, {420.f, 110.f}, "Unlock", kOrange));
  // False is passed by the buttons that ask, true by the popup's Yes button, so one method serves
  // both steps.
  cs.unlockCharacterButton->onClick.AddListener([&cs] { cs.OpenUnlockCharacterConfirmPopUp(false); });
  // Special characters get a panel of their own, which covers the place of the Level Up and Unlock
  // buttons. The panels lie on top of each other and start hidden. Entries of cs.obj below
  // kFirstSpecialCharacter are not set here, so code that walks the array must cope with them.
  for (int i = kFirstSpecialCharacter; i < kCharacterCount; ++i) {
    GameObject* panel = Panel(s, "SpecialPanel" + std::to_string(i), screen, {460.f, 820.f}, {1000.f, 200.f}, kCard);
    const bool referral = i == kReferralCharacter;
    Label(s, "Text", panel, {30.f, 10.f}, {560.f, 180.f},
          referral ? "Invite friends: unlocks when " + std::to_string(kReferralsToUnlock) + " friends joined with your code."
                   : "Free to unlock.",
          kBodySize);
    ui::Button* unlock = Button(s, "UnlockButton", panel, {620.f, 45.f}, {340.f, 110.f}, "Unlock", kOrange);
    unlock->onClick.AddListener([&cs] { cs.OpenUnlockCharacterConfirmPopUp(false); });
    // Just the referral character's button is kept for later access; the other special panels need
    // no more than the listener.
    if (referral) cs.referralUnlockButton.Reset(unlock);
    panel->SetActive(false);
    cs.obj[static_cast<size_t>(i)].Reset(panel);
  }
  // Stands 40 to the right of the Level Up button (460 + 420 + 40 = 920), so the two do not
  // overlap while it shows.
  ui::Text* flash = Label(s, "LevelUpParticle", screen, {920.f, 830.f}, {540.f, 110.f}, "Level Up!", 72.f,
                          ui::TextAnchor::MiddleCenter, kOrange);
  flash->fontStyle = ui::font_style::kBold;
  flash->gameObject().SetActive(false);
  cs.levelUpParticle.Reset(&flash->gameObject());
  cs.levelUpFlashSeconds = kLevelUpFlashSeconds;

  cs.unlockConfirmPopUp.Reset(Question(
      s, screen, "UnlockConfirmPopUp", cs.unlockCharacterText, [&cs] { cs.OpenUnlockCharacterConfirmPopUp(true); },
      [&cs] { cs.CancelUnlockCharacter(); }));
}

// The screen is shared by two components: WeaponSelection gets the tiles, slots and texts, while
// the Equip, Upgrade and Learn buttons are stored in CharacterSelection, where SelectWeapon looks
// them up.
void BuildPerks(Scene& s, GameObject* screen, CharacterSelection& cs, WeaponSelection& ws) {
  // Leaving is the moment the character's details are uploaded. Another way out of this screen
  // would have to make the same call.
  Button(s, "BackButton", screen, kBackTopLeft, kBackSize, "Back", kBlue)->onClick.AddListener([&cs, screen] {
    screen->SetActive(false);
    cs.UploadCharacterDetails();
  });
  ui::Text* name = Label(s, "CharacterName", screen, {100.f, 140.f}, {500.f, 70.f}, "", kHeadingSize);
  name->fontStyle = ui::font_style::kBold;
  cs.characterNameText[1].Reset(name);
  cs.characterLevelText[1].Reset(
      Label(s, "CharacterLevel", screen, {620.f, 140.f}, {360.f, 70.f}, "", kBodySize, ui::TextAnchor::MiddleLeft, kOrange));

  // Four columns and two rows: 4 * 200 + 3 * 20 = 860 wide and 2 * 200 + 20 = 420 high.
  constexpr Vec2 kGridSize{4 * kTile + 3 * kTileGap, 2 * kTile + kTileGap};
  GameObject* pages = Node(s, "PerkPages", screen, {100.f, 230.f}, kGridSize);
  // Clips the content to one page, so neighbouring pages do not show beside the grid.
  pages->AddComponent<ui::RectMask>();
  // Fully transparent. It gives the whole area, including the gaps between tiles, an image that
  // pointer input can hit.
  pages->AddComponent<ui::Image>()->color = ui::Color::Bytes(0, 0, 0, 0);
  GameObject* content = Node(s, "Content", pages, {0.f, 0.f}, kGridSize);
  auto* view = pages->AddComponent<ui::PageView>();
  view->content.Reset(content->GetComponent<ui::RectTransform>());
  for (int p = 0; p < kPerkPageCount; ++p) {
    // Pages are all created at the same position; arranging them is left to the page view.
    GameObject* page = Node(s, "Page" + std::to_string(p), content, {0.f, 0.f}, kGridSize);
    for (int t = 0; t < kPerkTilesPerPage; ++t) {
      // Tiles are numbered through all pages, while t fills one page row by row. For t = 6 the
      // column is 2 and the row is 1, which gives x = 440 and y = 220. The grid has two rows, so
      // more than 8 tiles per page would fall outside the mask.
      const int i = p * kPerkTilesPerPage + t;
      const Vec2 at{static_cast<float>(t % 4) * (kTile + kTileGap), static_cast<float>(t / 4) * (kTile + kTileGap)};
      GameObject* tile = Node(s, "Tile" + std::to_string(i), page, at, {kTile, kTile});
      tile->AddComponent<ui::Image>();
      auto* button = tile->AddComponent<ui::Button>();
      auto* index = tile->AddComponent<WeaponIndex>();
      // The listener captures the component and not a perk number, because SetTile rewrites its
      // index when another character's perks are shown.
      button->onClick.AddListener([index] { index->Select(); });
      ui::Image* icon = Picture(s, "Icon", tile, {25.f, 25.f}, {kTile - 50.f, kTile - 50.f}, {});
      // The three lists are appended together: position i in each belongs to the same tile, which
      // SetTile relies on.
      ws.allWeapons.emplace_back(button);
      ws.allWeaponsIndex.emplace_back(index);
      ws.allIcons.emplace_back(icon);
    }
  }
  cs.horizontalScrollSnap.Reset(view);
  view->onPageChange.AddListener([&cs](int) { cs.SetPageText(); });
  Button(s, "PreviousPageButton", screen, {100.f, 680.f}, {120.f, 80.f}, "<", kBlue)->onClick.AddListener([view] {
    view->PreviousScreen();
  });
  // Placeholder until SetPageText runs, on a page change or when the PerksButton handler opens the
  // screen.
  cs.perksPageText.Reset(Label(s, "PageText", screen, {240.f, 680.f}, {400.f, 80.f}, "Page 1 / 3", kBodySize,
                               ui::TextAnchor::MiddleCenter));
  Button(s, "NextPageButton", screen, {660.f, 680.f}, {120.f, 80.f}, ">", kBlue)->onClick.AddListener([view] {
    view->NextScreen();
  });

  Label(s, "SlotsCaption", screen, {100.f, 780.f}, {600.f, 50.f}, "Equipped", kBodySize, ui::TextAnchor::MiddleLeft,
        kHint);
  GameObject* marker = nullptr;
  for (int i = 0; i < kPerkSlotCount; ++i) {
    const auto k = static_cast<size_t>(i);
    GameObject* slot = Node(s, "Slot" + std::to_string(i), screen,
                            {100.f + static_cast<float>(i) * (kSlot + kSlotGap), 835.f}, {kSlot, kSlot});
    slot->AddComponent<ui::Image>();
    auto* button = slot->AddComponent<ui::Button>();
    auto* number = slot->AddComponent<SlotIndex>();
    // Unlike a tile's perk, a slot's number is fixed once here.
    number->slot = i;
    button->onClick.AddListener([number] { number->Select(); });
    ws.perkSlots[k].Reset(button);
    ws.perkIcons[k].Reset(Picture(s, "Icon", slot, {18.f, 18.f}, {kSlot - 36.f, kSlot - 36.f}, {}));
    // Covers the slot but takes no pointer input itself. Whether the slot reacts is decided by its
    // button, which Look enables or disables.
    GameObject* lock = Panel(s, "Lock", slot, {0.f, 0.f}, {kSlot, kSlot}, kLocked);
    lock->GetComponent<ui::Image>()->raycastTarget = false;
    Label(s, "Text", lock, {0.f, 0.f}, {kSlot, kSlot}, "Locked", kSmallSize, ui::TextAnchor::MiddleCenter, kHint);
    ws.perkLocks[k].Reset(lock);
    // A point without size at the slot's centre. LateUpdate measures the indicator's distance from
    // it, and an offset of 0 means centred over the slot.
    GameObject* anchor = s.CreateObject("IndicatorAnchor", slot);
    anchor->AddComponent<ui::RectTransform>()->Place({0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    ws.perkSlotsIndicator[k].Reset(anchor->GetComponent<ui::RectTransform>());
    if (i == 0) marker = anchor;
  }
  // Starts on the first slot's anchor, matching the slot ChangeDefaultWeapons selects. It is
  // created after the loop because it needs that anchor as its parent.
  GameObject* indicator = s.CreateObject("SlotIndicator", marker);
  indicator->AddComponent<ui::RectTransform>()->Place({0.5f, 0.5f}, {0.f, kIndicatorHeight}, {kSlot - 30.f, 14.f});
  indicator->AddComponent<ui::Image>()->color = kOrange;
  ws.indicator.Reset(indicator->GetComponent<ui::RectTransform>());

  GameObject* info = Panel(s, "PerkInfo", screen, {1020.f, 230.f}, {800.f, 560.f}, kCard);
  ws.titleText.Reset(Label(s, "Title", info, {30.f, 15.f}, {740.f, 70.f}, "", kHeadingSize));
  ws.titleText->fontStyle = ui::font_style::kBold;
  ui::Text* description = Label(s, "Description", info, {30.f, 95.f}, {740.f, 450.f}, "", kSmallSize);
  // Descriptions can run over many lines, so they start at the top of the box.
  description->alignment = ui::TextAnchor::UpperLeft;
  ws.descriptionText.Reset(description);

  cs.equipPerkButton.Reset(Button(s, "EquipPerkButton", screen, {1020.f, 830.f}, {380.f, 110.f}, "Equip", kOrange));
  cs.equipPerkButton->onClick.AddListener([&ws] { ws.EqiupPerk(); });
  cs.upgradePerkButton.Reset(Button(s, "UpgradePerkButton", screen, {1440.f, 830.f}, {380.f, 110.f}, "Upgrade", kBlue));
  cs.upgradePerkButton->onClick.AddListener([&ws] { ws.UpgradePerkPopUp(false); });
  // Spans the Equip and Upgrade buttons together (1020 to 1820), so it must not be visible with
  // them. It starts hidden, and SelectWeapon swaps the two sets.
  cs.unlockPerkButton.Reset(Button(s, "UnlockPerkButton", screen, {1020.f, 830.f}, {800.f, 110.f},
                                   "Learn for " + std::to_string(kLearnPerkDiamonds) + " Diamonds", kOrange));
  cs.unlockPerkButton->onClick.AddListener([&cs] { cs.UnlockPerk(); });
  cs.unlockPerkButton->gameObject().SetActive(false);

  ws.upgradePopUp.Reset(Question(
      s, screen, "UpgradePopUp", ws.upgradePerkText, [&ws] { ws.UpgradePerkPopUp(true); }, [&ws] { ws.CancelUpgrade(); }));
  // Needs a name for every perk: a shorter kPerkNames would still compile and leave null pointers
  // at its end.
  for (int i = 0; i < kWeaponCount; ++i) ws.names[static_cast<size_t>(i)] = kPerkNames[static_cast<size_t>(i)];
}

// The reward buttons share the strip under the navigation with the character card on the
// left and the menu character in the middle, so they keep to its right-hand part.
constexpr float kRewardsLeft = 1090.f;
constexpr Vec2 kRewardButtonSize{250.f, 110.f};
constexpr float kRewardGap = 20.f;

void BuildRewards(Scene& s, GameObject* mainScreen, MenuRewards& rewards) {
  // Left edges are 1090, 1360 and 1630, and the last button ends at 1880. The character card ends
  // at 710, which leaves the middle free.
  auto x = [](int i) { return kRewardsLeft + static_cast<float>(i) * (kRewardButtonSize.x + kRewardGap); };
  // The amounts in these captions are plain text; changing them does not change what the
  // MenuRewards methods do.
  Button(s, "WatchVideoXPButton", mainScreen, {x(0), 905.f}, kRewardButtonSize, "Video: +5000 XP", kOrange, kSmallSize)
      ->onClick.AddListener([&rewards] { rewards.WatchVideoXP(); });
  Button(s, "WatchVideoDiamondsButton", mainScreen, {x(1), 905.f}, kRewardButtonSize, "Video: +10 Diamonds", kOrange,
         kSmallSize)
      ->onClick.AddListener([&rewards] { rewards.WatchVideoDiamonds(); });
  Button(s, "ShareButton", mainScreen, {x(2), 905.f}, kRewardButtonSize, "Share", kBlue, kSmallSize)
      ->onClick.AddListener([&rewards] { rewards.Share(); });
  rewards.shareUrlAndroid = std::string(kUpdateAndroidUrl);
  rewards.shareUrlIos = std::string(kUpdateIosUrl);
}

}  // namespace

// Needs a valid canvas and main screen, neither of which is checked. The returned component
// belongs to the scene object it was added to, so the caller must not delete it.
CharacterSelection* BuildRosterScreens(Scene& s, const RosterPlaces& places) {
  GameObject* managers = s.CreateObject("RosterManagers");
  auto* cs = managers->AddComponent<CharacterSelection>();
  auto* ws = managers->AddComponent<WeaponSelection>();
  auto* rewards = managers->AddComponent<MenuRewards>();
  cs->xpTexts = places.xpTexts;
  cs->diamondTexts = places.diamondTexts;

  GameObject* roster = Screen(s, places.canvas, "CharactersScreen", "Characters");
  GameObject* perks = Screen(s, places.canvas, "PerksScreen", "Perks");
  cs->rosterPanel.Reset(roster);
  BuildDisplay(s, places, roster, *cs);
  BuildRoster(s, roster, *cs);
  BuildPerks(s, perks, *cs, *ws);
  BuildRewards(s, places.mainScreen, *rewards);

  // The main screen's buttons are found by name. If one is missing or has no button component, it
  // is skipped without an error and its screen cannot be opened from there.
  if (Transform* t = places.mainScreen->transform().Find("CharactersButton")) {
    if (auto* b = t->gameObject().GetComponent<ui::Button>()) b->onClick.AddListener([cs] {
      cs->OpenCharacterSelectionMenu();
    });
  }
  if (Transform* t = places.mainScreen->transform().Find("PerksButton")) {
    // The screen is made visible first, then brought up to date for the current character and
    // page.
    if (auto* b = t->gameObject().GetComponent<ui::Button>()) b->onClick.AddListener([cs, perks] {
      perks->SetActive(true);
      cs->ValidateCharacter();
      cs->SetPageText();
    });
  }

  // Advertise is reached through a global instance, so its hooks can be called after this menu is
  // gone. They therefore look up the app or menu at the time of the call, or hold a checked
  // reference. Building the screens again replaces them.
  Advertise& ads = Advertise::Instance();
  ads.notify = [](const std::string& text) { ShowNotification(*App::Current(), text); };
  Ref<CharacterSelection> ref(cs);
  // The Ref yields null once the component is destroyed, and the update is then dropped. A plain
  // pointer would dangle here.
  ads.onBalancesChanged = [ref] {
    if (CharacterSelection* c = ref.get()) c->ShowBalances();
  };
  ads.busy = [](bool on) {
    if (MenuScreens* screens = MenuScreens::Instance()) screens->Wait(on, on ? "Please Wait..." : "");
  };
  return cs;
}

}  // namespace zv::game
