#include "weapons/weapon_master.h"

#include "characters/player_controller.h"
#include "frontend/cosmetics/pointer_feedback.h"
#include "match/game_controller.h"
#include "match/scene_kit.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/input/input.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/post_effect.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "rooms/room_link.h"
#include "weapons/weapon_level_manager.h"

namespace zv::game {

namespace {
const WeaponLevelManager* Levels() { return WeaponLevelManager::instance(); }

// Slot places and button size on the weapon panel (500 x 140, bottom right).
constexpr float kSlotSize = 110.f;
// Distance between slot centres, not the space between slots: the four positions are 55, 180, 305
// and 430, which leaves 15 between slots 110 wide.
constexpr float kSlotGap = 125.f;
// The level frames: plain, bronze, silver, gold.
const std::array<ui::Color, 4> kLevelFrames{ui::Color::Bytes(60, 70, 90, 230), ui::Color::Bytes(205, 127, 50),
                                            ui::Color::Bytes(200, 205, 215), ui::Color::Bytes(255, 205, 60)};
const ui::Color kLockedSlot = ui::Color::Bytes(255, 255, 255, 64);

// Short button labels, by Weapons value.
constexpr std::array<const char*, kWeaponCount> kLabels{
    "Punch", "Kick",   "Freeze P", "Freeze B", "Teleport", "Swap",   "Dash",    "Magnet",
    "Ring",  "Vacuum", "Trap", "Goal Shield", "Portal", "Ball Portal", "Power", "Speed",
    "Shock", "Ball Shock", "Blind", "Reverse", "Wall", "Invert", "2x XP", "2x Gems"};

struct Shortcut {
  Key key;
  int weapon;
  const char* cap;  // the key as its slot names it
};
constexpr std::array<Shortcut, 22> kShortcuts{{
    {Key::Alpha1, 0, "1"},         {Key::Alpha2, 1, "2"},         {Key::Alpha3, 3, "3"},
    {Key::Alpha4, 2, "4"},         {Key::Alpha5, 4, "5"},         {Key::Alpha6, 5, "6"},
    {Key::Alpha7, 6, "7"},         {Key::Alpha8, 7, "8"},         {Key::Alpha9, 8, "9"},
    {Key::Alpha0, 9, "0"},         {Key::Keypad0, 10, "Num 0"},   {Key::Keypad1, 11, "Num 1"},
    {Key::Keypad2, 12, "Num 2"},   {Key::Keypad3, 13, "Num 3"},   {Key::Keypad4, 14, "Num 4"},
    {Key::Keypad5, 15, "Num 5"},   {Key::Keypad6, 16, "Num 6"},   {Key::Keypad7, 17, "Num 7"},
    {Key::Keypad8, 18, "Num 8"},   {Key::Keypad9, 19, "Num 9"},   {Key::KeypadPlus, 20, "Num +"},
    {Key::KeypadPeriod, 21, "Num ."},
}};

const char* KeyCapOf(int weapon) {
  for (const Shortcut& s : kShortcuts) {
    if (s.weapon == weapon) return s.cap;
  }
  return nullptr;
}

// The key cap in a launch button's top left corner.
constexpr Vec2 kKeyCapSize{56.f, 30.f};
const ui::Color kKeyCapColor = ui::Color::Bytes(20, 24, 40, 220);
}  // namespace

// ---------------------------------------------------------------- WeaponMaster

void WeaponMaster::Awake() {
  if (!playerController) playerController.Reset(GetComponent<PlayerController>());
  WeaponCarrier::Awake();
}

// The flags and the speed are handed over as pointers into the controller, so a write through them
// changes the controller itself. The pointers last only as long as the controller does. Without a
// controller the parts stay at their defaults.
MoverParts WeaponMaster::Mover() const {
  MoverParts m;
  PlayerController* pc = playerController.get();
  if (!pc) return m;
  m.body = pc->rigidbody.get();
  m.constantForce = pc->constantForce.get();
  m.isFreeze = &pc->isFreeze;
  m.inPowercharge = &pc->inPowercharge;
  m.inSpeed = &pc->inSpeed;
  m.inDash = &pc->inDash;
  m.speed = &pc->speed;
  m.swapPlayerSound = pc->swapPlayerSound.get();
  m.speedSound = pc->speedSound.get();
  m.powerChargeSound = pc->powerChargeSound.get();
  m.blindSound = pc->blindSound.get();
  m.portalTriggerSound = pc->portalTriggerSound.get();
  m.shockwaveSound = pc->shockwaveSound.get();
  return m;
}

bool WeaponMaster::isBlinded() const {
  const PostEffect* fx = postProcessingBehaviour.get();
  return fx && fx->isOn();
}

// Does nothing until both managers exist. A freeze ball at level 2, for example, starts a 26
// second cooldown on weapons[3].
void WeaponMaster::Launched(Weapons w) {
  WeaponManager* manager = WeaponManager::instance();
  const WeaponLevelManager* levels = Levels();
  if (!manager || !levels) return;
  if (ButtonCoolDown* cd = manager->weapons[static_cast<size_t>(w)].buttonCoolDown.get()) {
    cd->StartCoolDown(levels->CoolDownOf(static_cast<int>(w)));
  }
}

Quat WeaponMaster::ShotRotation(bool fullCameraForward) const {
  Camera* cam = MainCamera(scene());
  if (!cam) return transform().rotation();
  Vec3 f = cam->transform().forward();
  // Dropping the height keeps the shot level. Looking straight up or down then leaves almost no
  // vector, which could not be normalised, so the character's own rotation is used instead.
  if (!fullCameraForward) f.y = 0.f;
  return Magnitude(f) > 1e-4f ? LookRotation(Normalized(f)) : transform().rotation();
}

Vec3 WeaponMaster::TeleportPoint() const {
  GameController* gc = GameController::Instance();
  return gc ? gc->GetMyTeleportPoint() : transform().position();
}

// The fallbacks in these three methods equal the level 1 values in WeaponLevelManager and should
// change together with them.
float WeaponMaster::MagnetForceToSend() const { return Levels() ? Levels()->magnetForce : 2000.f; }
float WeaponMaster::VacuumDurationToSend() const { return Levels() ? Levels()->vacuumDuration : 5.f; }
float WeaponMaster::PlayerPortalLifeTime() const { return Levels() ? Levels()->playerPortalDuration : 10.f; }

GameObject* WeaponMaster::SpawnNetworked(const std::string& templ, const Vec3& pos, const Quat& rot, wire::Array data) {
  return RoomLink::Instantiate(templ, pos, rot, 0, std::move(data));
}

void WeaponMaster::SetBlind(bool on) {
  if (PostEffect* fx = postProcessingBehaviour.get()) fx->SetEnabled(on);
  if (PlayerController* pc = playerController.get()) {
    if (AudioSource* s = pc->blindSound.get()) s->Play();
  }
}

// ---------------------------------------------------------------- ButtonCoolDown

void ButtonCoolDown::Awake() {
  if (!m_Button) m_Button.Reset(GetComponent<ui::Button>());
  // The overlay is taken to be the first child, and WeaponManager::Start keeps to that by creating
  // it before the frame and the label.
  if (!coolDownImage && transform().childCount() > 0) {
    coolDownImage.Reset(transform().GetChild(0)->gameObject().GetComponent<ui::Image>());
  }
}

void ButtonCoolDown::StartCoolDown(float duration) {
  coolDownDuration = duration;
  isCoolDown = true;
  if (ui::Button* b = m_Button.get()) b->SetInteractable(false);
  if (ui::Image* img = coolDownImage.get()) img->SetFillAmount(0.f);
  // A restart during a running cooldown must drop the old repeat first, or two of them would fill
  // the overlay at double speed.
  CancelInvoke("Tick");
  InvokeRepeating("Tick", 0.0, kTick, [this] { Tick(); });
}

void ButtonCoolDown::Tick() {
  if (!isCoolDown) return;
  // The overlay's fill amount is the progress counter. With a 20 second cooldown each tick adds
  // 0.0005, so it takes 2000 ticks; a zero duration is raised to 0.001 and finishes on the first
  // tick.
  ui::Image* img = coolDownImage.get();
  // Ticks catch up with the clock, so each one stands for its own 0.01 s: the overlay is
  // full exactly when the cooldown is over, whatever the frame rate.
  const float fill = (img ? img->fillAmount() : 0.f) + static_cast<float>(kTick) / std::max(coolDownDuration, 1e-3f);
  if (img) img->SetFillAmount(fill);
  if (fill >= 1.f) {
    isCoolDown = false;
    if (ui::Button* b = m_Button.get()) b->SetInteractable(true);
    CancelInvoke("Tick");
  }
}

// ---------------------------------------------------------------- WeaponManager

WeaponManager* WeaponManager::instance() { return SceneInstance<WeaponManager>(); }

void WeaponManager::Start() {
  GameController* gc = GameController::Instance();
  GameObject* panel = gc ? gc->powerHUD.get() : nullptr;
  if (panel && !weapons[0].button) {
    Scene& s = scene();
    for (size_t i = 0; i < weaponPositions.size(); ++i) {
      GameObject* slot = kit::Panel(s, "Slot" + std::to_string(i), panel, {0.f, 0.5f},
                                    {kSlotSize / 2 + kSlotGap * static_cast<float>(i), 0.f}, {kSlotSize, kSlotSize}, kLockedSlot);
      kit::Label(s, "Lock", slot, {0.5f, 0.5f}, {0.f, 0.f}, {kSlotSize, kSlotSize}, "LOCK", 26.f);
      weaponPositions[i].Reset(slot);
    }
    for (int w = 0; w < kWeaponCount; ++w) {
      GameObject* go = kit::Panel(s, std::string("Weapon") + std::string(WeaponName(static_cast<Weapons>(w))), panel,
                                  {0.f, 0.5f}, {kSlotSize / 2, 0.f}, {kSlotSize, kSlotSize}, kLevelFrames[0]);
      // The overlay is the weapon's picture: whole when ready, sweeping back in while it cools down.
      auto* shade = kit::Panel(s, "CoolDown", go, {0.5f, 0.5f}, {0.f, 0.f}, {kSlotSize - 16.f, kSlotSize - 16.f},
                               ui::Color::White())
                        ->GetComponent<ui::Image>();
      shade->sprite = {"weapon/" + std::to_string(w), {128.f, 128.f}};
      shade->type = ui::ImageType::Filled;
      shade->SetFillAmount(1.f);
      auto* frame = kit::Panel(s, "Level", go, {0.5f, 1.f}, {0.f, -6.f}, {kSlotSize, 12.f}, kLevelFrames[0])
                        ->GetComponent<ui::Image>();
      kit::Label(s, "Label", go, {0.5f, 1.f}, {0.f, 14.f}, {kSlotSize + 20.f, 28.f}, kLabels[static_cast<size_t>(w)], 20.f);
      if (const char* cap = KeyCapOf(w)) {
        GameObject* key = kit::Panel(s, "Key", go, {0.f, 0.f}, {-8.f, -8.f}, kKeyCapSize, kKeyCapColor);
        key->GetComponent<ui::Image>()->raycastTarget = false;
        kit::Label(s, "Text", key, {0.5f, 0.5f}, {0.f, 0.f}, kKeyCapSize, cap, 20.f);
      }
      auto* button = go->AddComponent<ui::Button>();
      button->onClick.AddListener([this, w] { OnClickLaunchWeapon(w); });
      AddButtonScale(*go);
      auto* cd = go->AddComponent<ButtonCoolDown>();
      cd->coolDownImage.Reset(shade);
      cd->m_Button.Reset(button);
      WeaponsHUD& hud = weapons[static_cast<size_t>(w)];
      hud.name = kLabels[static_cast<size_t>(w)];
      hud.button.Reset(button);
      hud.cdImage.Reset(frame);
      hud.buttonCoolDown.Reset(cd);
      go->SetActive(false);
    }
  }
  SetUpHud();
}

void WeaponManager::SetUpHud() {
  const WeaponLoadout loadout = app().Service<WeaponProfile>().Loadout();
  for (WeaponsHUD& w : weapons) {
    if (ui::Button* b = w.button.get()) {
      if (auto* img = b->gameObject().GetComponent<ui::Image>()) img->color = kLevelFrames[0];
    }
  }
  for (size_t i = 0; i < weaponPositions.size(); ++i) {
    GameObject* slot = weaponPositions[i].get();
    if (!slot) continue;
    const int perk = loadout.selectedPerks[i];
    GameObject* lock = slot->transform().childCount() > 0 ? &slot->transform().GetChild(0)->gameObject() : nullptr;
    if (perk < 0 || perk >= kWeaponCount) {
      slot->SetActive(true);
      if (lock) lock->SetActive(true);
    } else {
      int level = 0;
      for (const WeaponData& d : loadout.weaponData) {
        if (static_cast<int>(d.index) == perk) {
          level = d.level;
          break;
        }
      }
      // Levels outside the table are clamped: 5 shows gold, and a negative level or a perk without
      // a record shows plain.
      const ui::Color frame = kLevelFrames[static_cast<size_t>(std::clamp(level, 0, 3))];
      WeaponsHUD& hud = weapons[static_cast<size_t>(perk)];
      if (ui::Button* b = hud.button.get()) {
        b->gameObject().SetActive(true);
        // The button's own pivot is placed over the matching point of the slot. With a slot pivot
        // of 0 and a button pivot of 0.5, a 110 wide slot shifts the button by 55.
        auto* to = b->gameObject().GetComponent<ui::RectTransform>();
        auto* at = slot->GetComponent<ui::RectTransform>();
        // the button shrinks about its centre: its pivot is not the slot's
        if (to && at) to->anchoredPosition = at->anchoredPosition + (to->pivot - at->pivot) * at->sizeDelta;
        if (auto* img = b->gameObject().GetComponent<ui::Image>()) img->color = frame;
      }
      if (ui::Image* img = hud.cdImage.get()) img->color = frame;
    }
    // Must come after the perk check: an open slot with no weapon had its lock shown above, and it
    // is hidden again here.
    if (loadout.availableSlots[i] == 1) {
      if (lock) lock->SetActive(false);
      if (auto* img = slot->GetComponent<ui::Image>()) img->color = ui::Color::White();
    }
  }
}

void WeaponManager::Update() {
  const Input& in = app().Service<Input>();
  for (const Shortcut& s : kShortcuts) {
    if (in.GetKeyDown(s.key) && ShortcutReady(s.weapon)) OnClickLaunchWeapon(s.weapon);
  }
}

bool WeaponManager::ShortcutReady(int weaponIndex) const {
  if (weaponIndex < 0 || weaponIndex >= kWeaponCount) return false;
  // A key presses the weapon's button: only one that is shown (equipped) and not cooling down.
  const WeaponsHUD& hud = weapons[static_cast<size_t>(weaponIndex)];
  const ui::Button* b = hud.button.get();
  const ButtonCoolDown* cd = hud.buttonCoolDown.get();
  return b && b->gameObject().activeInHierarchy() && b->interactable() && !(cd && cd->isCoolDown);
}

void WeaponManager::OnClickLaunchWeapon(int weaponIndex) {
  // Recorded before the checks, so it names the last weapon asked for even when the launch is
  // refused.
  weapon = weaponIndex;
  WeaponMaster* master = weaponMaster.get();
  if (!master || master->isBlinded()) return;
  master->Launch(weaponIndex);
}

}  // namespace zv::game
