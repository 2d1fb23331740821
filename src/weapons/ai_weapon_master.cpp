#include "weapons/ai_weapon_master.h"

#include "characters/ai_controller.h"
#include "platform/core/random.h"
#include "match/game_controller.h"
#include "match/field/player_id.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "rooms/room_ai_list.h"
#include "rooms/room_link.h"
#include "rooms/utilit.h"

namespace zv::game {

void AIWeaponMaster::Awake() {
  if (!aiController) aiController.Reset(GetComponent<AIController>());
  WeaponCarrier::Awake();
}

// Hands out pointers to the controller's own fields, so a caller's write changes the bot directly;
// the player portal clears the dash flag this way. They must not outlive the controller. Without a
// controller the parts stay at their defaults.
MoverParts AIWeaponMaster::Mover() const {
  MoverParts m;
  AIController* ai = aiController.get();
  if (!ai) return m;
  m.body = ai->rigidbody.get();
  m.constantForce = ai->constantForce.get();
  m.isFreeze = &ai->isFreeze;
  m.inPowercharge = &ai->inPowercharge;
  m.inSpeed = &ai->inSpeed;
  m.inDash = &ai->inDash;
  m.speed = &ai->speed;
  m.swapPlayerSound = ai->swapPlayerSound.get();
  m.speedSound = ai->speedSound.get();
  m.powerChargeSound = ai->powerChargeSound.get();
  m.blindSound = ai->blindSound.get();
  m.portalTriggerSound = ai->portalTriggerSound.get();
  m.shockwaveSound = ai->shockwaveSound.get();
  return m;
}

// Every copy sets its slots up from the bot's place in the room's list, which its spawn
// carries; the master's own spawn has done so already.
void AIWeaponMaster::Start() {
  const auto* view = GetComponent<net::NetworkView>();
  const wire::Array* data = view ? &view->instantiationData() : nullptr;
  const int32_t* index = data && !data->empty() ? (*data)[0].get<int32_t>() : nullptr;
  if (index) InitWeaponData(*index);
}

void AIWeaponMaster::InitWeaponData(int index) {
  if (setUpAt >= 0.0) return;
  const auto bots = RoomAIList::aiList();
  if (index < 0 || index >= static_cast<int>(bots.size())) return;
  for (const WeaponData& w : bots[static_cast<size_t>(index)].weaponData) {
    const int i = static_cast<int>(w.index);
    weaponIndex.push_back(i);
    isWeaponActive.push_back(false);
    weaponCoolDownTimer.push_back(0.f);
    weaponCoolDown.push_back(Utilit::GetWeaponCoolDown(i, w.level));
    duration.push_back(Utilit::GetWeaponDuration(i, w.level));
  }
  setUpAt = app().time().time();
  InvokeRepeating("ChooseWeapon", 0.0, kChooseInterval, [this] { ChooseWeapon(); });
  InvokeRepeating("FireWeapon", kFireInterval, kFireInterval, [this] { FireWeapon(); });
}

void AIWeaponMaster::StopAll() {
  CancelInvoke("ChooseWeapon");
  CancelInvoke("FireWeapon");
}

void AIWeaponMaster::Update() {
  const float dt = app().time().deltaTime();
  for (size_t i = 0; i < isWeaponActive.size(); ++i) {
    if (isWeaponActive[i]) continue;
    weaponCoolDownTimer[i] += dt;
    // The timer is emptied when the slot becomes ready, not when it fires, so the next cooldown
    // starts from zero. A cooldown of 0 is over at the first update.
    if (weaponCoolDownTimer[i] >= static_cast<float>(weaponCoolDown[i])) {
      weaponCoolDownTimer[i] = 0.f;
      isWeaponActive[i] = true;
    }
  }
}

void AIWeaponMaster::ChooseWeapon() {
  if (weaponIndex.empty() || !IsMine()) return;
  weaponToFire = app().Service<Random>().Range(0, static_cast<int>(weaponIndex.size()));
  failedTries_ = 0;
}

int AIWeaponMaster::OtherSlot(int slot) {
  const int n = static_cast<int>(weaponIndex.size());
  if (n < 2) return slot;
  const int k = app().Service<Random>().Range(0, n - 1);
  return k >= slot ? k + 1 : k;
}

void AIWeaponMaster::FireWeapon() {
  if (!IsMine() || isBlind) return;  // a blinded bot sees nothing to aim at
  if (weaponToFire < 0 || weaponToFire >= static_cast<int>(weaponIndex.size())) return;
  weapon = weaponIndex[static_cast<size_t>(weaponToFire)];
  if (!isWeaponActive[static_cast<size_t>(weaponToFire)]) return;
  ++fireAttempts_;
  if (Launch(weapon)) {
    failedTries_ = 0;
    return;
  }
  if (++failedTries_ < kGiveUpTries) return;
  // Given up: another slot is chosen and, when ready, fired in its place now.
  failedTries_ = 0;
  const int other = OtherSlot(weaponToFire);
  if (other == weaponToFire) return;
  weaponToFire = other;
  weapon = weaponIndex[static_cast<size_t>(other)];
  if (!isWeaponActive[static_cast<size_t>(other)]) return;
  ++fireAttempts_;
  Launch(weapon);
}

void AIWeaponMaster::Launched(Weapons) {
  if (weaponToFire >= 0 && weaponToFire < static_cast<int>(isWeaponActive.size())) {
    isWeaponActive[static_cast<size_t>(weaponToFire)] = false;
  }
}

Vec3 AIWeaponMaster::TeleportPoint() const {
  GameController* gc = GameController::Instance();
  return gc && playerID ? gc->GetTeleportPoint(playerID->team) : transform().position();
}

// Reads the duration of the chosen slot, whatever weapon it holds, which is why the portal life
// time below can reuse it. A vacuum at level 2 gives 6 and a player portal at level 2 gives 15; 5
// applies when there is no such slot.
float AIWeaponMaster::VacuumDurationToSend() const {
  const int slot = weaponToFire;
  return slot >= 0 && slot < static_cast<int>(duration.size()) ? static_cast<float>(duration[static_cast<size_t>(slot)])
                                                                : 5.f;
}

float AIWeaponMaster::PlayerPortalLifeTime() const { return VacuumDurationToSend(); }

GameObject* AIWeaponMaster::SpawnNetworked(const std::string& templ, const Vec3& pos, const Quat& rot, wire::Array data) {
  return RoomLink::InstantiateRoomObject(templ, pos, rot, 0, std::move(data));
}

void AIWeaponMaster::SetBlind(bool on) {
  isBlind = on;
  if (AIController* ai = aiController.get()) {
    if (AudioSource* s = ai->blindSound.get()) s->Play();
  }
}

}  // namespace zv::game
