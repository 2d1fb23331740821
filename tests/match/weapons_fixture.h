#pragma once
// A three-player room (0 and 2 blue, 1 red) for the weapon tests: place characters,
// let their fields of view look along their bodies, fire from the HUD and read what
// every client's copy shows.
#include <functional>
#include <memory>

#include "match_fixture.h"
#include "platform/core/math.h"

namespace zv::game {

class PlayerController;
class WeaponMaster;
class WeaponCarrier;

namespace test {

class WeaponRoom {
 public:
  explicit WeaponRoom(int humans = 3);
  MatchHarness& h() { return *h_; }
  bool ok() const { return ok_; }

  PlayerController* Pc(int client, int p);
  WeaponMaster* Wm(int client, int p);
  Vec3 Pos(int client, int p);
  // Player p's own client puts p's character at `at`, at rest, facing `facing`.
  void Place(int p, const Vec3& at, const Vec3& facing = {0.f, 0.f, -1.f});
  void PutBall(const Vec3& at);
  // Player p's field of view scans now.
  void Scan(int p);
  // Presses weapon w on player p's HUD; true when a launch was logged.
  bool Fire(int p, int w);
  // Presses the HUD button of weapon w as a touch would; true when a launch was logged.
  bool Press(int p, int w);
  int Launches(int client) const;
  bool OnAll(const std::function<bool(int)>& pred);
  bool CoolingDown(int p, int w);

 private:
  std::unique_ptr<MatchHarness> h_;
  bool ok_ = false;
};

}  // namespace test
}  // namespace zv::game
