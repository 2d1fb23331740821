#pragma once
#include "platform/core/ref.h"

namespace zv {
class Rigidbody;
}

namespace zv::game {

class BallID;

// The current ball, registered by each new ball as it is created.
struct BallHolder {
  Ref<Rigidbody> rigidbody;
  Ref<BallID> ballID;
};

}  // namespace zv::game
