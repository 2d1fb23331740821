#pragma once
// The body every character stands in, human or bot: a networked, upright capsule with
// the extra downward force its controller switches.
namespace zv {
class ConstantForce;
class GameObject;
class Rigidbody;
}  // namespace zv

namespace zv::game {

struct CharacterBody {
  Rigidbody* body = nullptr;
  ConstantForce* extraForce = nullptr;
};

// Tags the root "Player" on the player layer and adds its NetworkView, Rigidbody,
// CapsuleCollider and (switched off) ConstantForce.
CharacterBody BuildCharacterBody(GameObject& root);

}  // namespace zv::game
