#include "match/ball_keeper.h"

#include <cmath>

#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/game_controller.h"
#include "platform/core/app.h"
#include "rooms/room_link.h"

namespace zv::game {

BallKeeper::Place BallKeeper::PlaceOf(const Vec3& p) {
  using namespace layout;
  // A centre past a wall's inner face or below the floor is in the wall or through it.
  if (!IsFinite(p) || p.y < -kBallRadius || p.y > kCeilingHeight || std::abs(p.x) > kHalfWidth ||
      std::abs(p.z) > kHalfLength) {
    return Place::Gone;
  }
  // Above the walls' top no character reaches it, and a ball resting there never comes back.
  return p.y > kWallHeight ? Place::OutOfReach : Place::InPlay;
}

void BallKeeper::Update() {
  GameController* gc = GameController::Instance();
  BallID* ball = gc ? gc->ballInPlay() : nullptr;
  if (!ball || !RoomLink::IsMasterClient() || gc->isMatchComplete) {
    outOfReachFor_ = 0.0;
    return;
  }
  const Place place = PlaceOf(ball->transform().position());
  outOfReachFor_ = place == Place::OutOfReach ? outOfReachFor_ + app().time().deltaTime() : 0.0;
  if (place == Place::Gone || outOfReachFor_ > kOutOfReachSeconds) {
    outOfReachFor_ = 0.0;
    ++putBack_;
    gc->PutBallBack(*ball);
  }
}

}  // namespace zv::game
