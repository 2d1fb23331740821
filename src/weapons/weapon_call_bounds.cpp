#include "weapons/weapon_call_bounds.h"

#include <algorithm>

#include "characters/character_motor.h"
#include "common/team.h"
#include "common/weapon_data.h"
#include "match/field/ball_id.h"
#include "match/field/player_id.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/net/network_view.h"
#include "rooms/room_link.h"
#include "rooms/utilit.h"
#include "weapons/projectile.h"
#include "weapons/weapon_carrier.h"
#include "weapons/weapon_level_manager.h"

namespace zv::game {

namespace {
bool Within(float value, float low, float high) { return value >= low && value <= high; }
bool Near(const Vec3& a, const Vec3& b, float reach) { return Distance(a, b) <= reach; }
}  // namespace

bool WeaponCallBounds::Duration(Weapons w, float value) {
  if (w == Weapons::Magnet) {
    const auto& f = WeaponLevelManager::kMagnetForces;
    return Within(value, *std::min_element(f.begin(), f.end()), *std::max_element(f.begin(), f.end()));
  }
  if (w == Weapons::WallBlock) return value == WeaponLevelManager::kWallBlockDuration;
  const int index = static_cast<int>(w);
  int low = -1, high = -1;
  for (int level = kMinWeaponLevel; level <= kMaxWeaponLevel; ++level) {
    const int d = Utilit::GetWeaponDuration(index, level);
    if (d < 0) return false;
    low = low < 0 ? d : std::min(low, d);
    high = std::max(high, d);
  }
  return Within(value, static_cast<float>(low), static_cast<float>(high));
}

bool WeaponCallBounds::OwnTeam(const WeaponCarrier& carrier, const std::string& team) {
  return team == TeamName(carrier.playerID ? carrier.playerID->team : Team::None);
}

bool WeaponCallBounds::OwnSide(const WeaponCarrier& carrier, int side) {
  const bool red = carrier.playerID && carrier.playerID->team == Team::Red;
  return side == (red ? 1 : 0);
}

bool WeaponCallBounds::NearCharacter(const WeaponCarrier& carrier, const Vec3& at) {
  return Near(carrier.transform().position(), at, kCharacterReach);
}

bool WeaponCallBounds::NearBall(const Vec3& at) {
  const BallID* ball = CurrentBall();
  return ball && Near(ball->transform().position(), at, kBallReach);
}

bool WeaponCallBounds::HitsCharacter(const Projectile& shot, Weapons kind, int target) {
  if (shot.weapons != kind) return false;
  const net::NetworkView* view = RoomLink::FindView(target);
  if (!view || !view->gameObject().GetComponent<PlayerID>()) return false;
  return Near(shot.transform().position(), view->transform().position(), kHitReach);
}

bool WeaponCallBounds::HitsBall(const Projectile& shot, Weapons kind) {
  if (shot.weapons != kind) return false;
  const BallID* ball = CurrentBall();
  return ball && Near(shot.transform().position(), ball->transform().position(), kHitReach);
}

bool WeaponCallBounds::Impulse(const Projectile& shot, const Vec3& force, float perSpeed) {
  return Magnitude(force) <= shot.followSpeed * kSpeedSlack * perSpeed;
}

}  // namespace zv::game
