#pragma once
// Keeps the ball in play: on the master client, a ball that has left the stadium (below
// the pitch, beyond the walls or the roof) is put back at once, and one out of reach
// above the walls' top for longer than kOutOfReachSeconds too, as after a goal but
// without a score.
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace zv::game {

class BallID;

class BallKeeper : public Component {
 public:
  static constexpr double kOutOfReachSeconds = 1.0;
  enum class Place { InPlay, OutOfReach, Gone };
  // Where a ball centred at `p` is.
  static Place PlaceOf(const Vec3& p);
  // How many balls this client has put back.
  int putBack() const { return putBack_; }

 protected:
  void Update() override;

 private:
  double outOfReachFor_ = 0.0;
  int putBack_ = 0;
};

}  // namespace zv::game
