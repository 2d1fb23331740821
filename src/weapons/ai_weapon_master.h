#pragma once
// A bot's weapons: two or three slots with their cooldowns, a slot chosen every 15 s and
// fired every 5 s when it is ready, through the same launches and effects as a human's.
// Every copy keeps the slots and counts their cooldowns; only the bot's owner, the master
// client, chooses and fires, so a new master takes the bot's weapons over where they are.
#include <vector>

#include "weapons/weapon_carrier.h"

namespace zv::game {

class AIController;

class AIWeaponMaster : public WeaponCarrier {
 public:
  static constexpr double kChooseInterval = 15.0;
  static constexpr double kFireInterval = 5.0;
  static constexpr float kBotMagnetForce = 2000.f;
  // Failed firings of one chosen slot before the bot turns to another (a Vacuum far from
  // the goal would otherwise hold the bot's weapons until the next choice).
  static constexpr int kGiveUpTries = 2;

  std::vector<int> weaponCoolDown;
  std::vector<int> duration;
  std::vector<int> weaponIndex;
  std::vector<float> weaponCoolDownTimer;
  std::vector<bool> isWeaponActive;
  int weaponToFire = 0;
  bool isBlind = false;
  // App time of the set-up, -1 before it.
  double setUpAt = -1.0;
  Ref<AIController> aiController;

  // Fills the slots from bot `index` of the room's list and starts the timers; once.
  void InitWeaponData(int index);
  void StopAll();
  void ChooseWeapon();
  void FireWeapon();
  MoverParts Mover() const override;
  // Firing attempts and launches that went through (tests, the headless summary).
  int fireAttempts() const { return fireAttempts_; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void Launched(Weapons w) override;
  Quat ShotRotation(bool) const override { return kIdentity; }
  Vec3 TeleportPoint() const override;
  float MagnetForceToSend() const override { return kBotMagnetForce; }
  float VacuumDurationToSend() const override;
  float PlayerPortalLifeTime() const override;
  bool SetsPortalMaker() const override { return false; }
  GameObject* SpawnNetworked(const std::string& templ, const Vec3& pos, const Quat& rot, wire::Array data) override;
  void SetBlind(bool on) override;

 private:
  // Draws a slot other than `slot` when the bot has one.
  int OtherSlot(int slot);
  int fireAttempts_ = 0;
  int failedTries_ = 0;
};

}  // namespace zv::game
