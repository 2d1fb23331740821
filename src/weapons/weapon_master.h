#pragma once
// The local human's weapons: the launcher on the character and the HUD that drives it
// (one launch button per equipped weapon, keyboard shortcuts, cooldown overlays).
#include <array>
#include <string>

#include "common/weapons.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "weapons/weapon_carrier.h"

namespace zv {
class PostEffect;
namespace ui {
class Button;
class Image;
}  // namespace ui
}  // namespace zv

namespace zv::game {

class PlayerController;

class WeaponMaster : public WeaponCarrier {
 public:
  Ref<PlayerController> playerController;
  // The blind view; set on the local player's launcher only.
  Ref<PostEffect> postProcessingBehaviour;

  MoverParts Mover() const override;
  bool isBlinded() const;

 protected:
  void Awake() override;
  void Launched(Weapons w) override;
  Quat ShotRotation(bool fullCameraForward) const override;
  Vec3 TeleportPoint() const override;
  float MagnetForceToSend() const override;
  float VacuumDurationToSend() const override;
  float PlayerPortalLifeTime() const override;
  bool SetsPortalMaker() const override { return true; }
  GameObject* SpawnNetworked(const std::string& templ, const Vec3& pos, const Quat& rot, wire::Array data) override;
  void SetBlind(bool on) override;
};

// A launch button's cooldown: disabled while the overlay fills from 0 to 1.
class ButtonCoolDown : public Component {
 public:
  static constexpr double kTick = 0.01;
  Ref<ui::Image> coolDownImage;
  Ref<ui::Button> m_Button;
  float coolDownDuration = 0.f;
  bool isCoolDown = false;

  void StartCoolDown(float duration);

 protected:
  void Awake() override;

 private:
  void Tick();
};

struct WeaponsHUD {
  std::string name;
  Ref<ui::Button> button;
  Ref<ui::Image> cdImage;
  Ref<ButtonCoolDown> buttonCoolDown;
  Ref<ui::Image> lockImage;
};

class WeaponManager : public Component {
 public:
  static WeaponManager* instance();
  Ref<WeaponMaster> weaponMaster;
  int weapon = -1;
  std::array<Ref<GameObject>, 4> weaponPositions{};
  std::array<WeaponsHUD, kWeaponCount> weapons{};

  void OnClickLaunchWeapon(int weaponIndex);
  // Whether a shortcut key may launch this weapon now: equipped and its cooldown over.
  bool ShortcutReady(int weaponIndex) const;
  // Fills the four slots from the selected character's perks.
  void SetUpHud();

 protected:
  void Start() override;
  void Update() override;
};

}  // namespace zv::game
