/*
 * Puts the physical parts of a character on a given root and returns pointers to the two its
 * controller needs. The components belong to the root, so the pointers last only as long as it
 * does.
 */
#include "characters/character_body.h"

#include "match/field/game_scene_layout.h"
#include "platform/core/game_object.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"

namespace zv::game {

using namespace layout;

CharacterBody BuildCharacterBody(GameObject& root) {
  root.SetTag("Player");
  root.SetLayer(kLayerPlayer);
  root.AddComponent<net::NetworkView>();
  auto* body = root.AddComponent<Rigidbody>();
  body->SetMass(kCharacterMass);
  body->SetDrag(kCharacterDrag);
  body->SetAngularDrag(5.f);
  body->SetFreezeRotation(true);
  // A dash at 50 covers a whole unit in 0.02 seconds; continuous detection keeps such a body from
  // passing through thin colliders between two steps.
  body->SetCollisionDetectionMode(CollisionDetectionMode::Continuous);
  auto* capsule = root.AddComponent<CapsuleCollider>();
  capsule->SetRadius(kCharacterRadius);
  capsule->SetHeight(kCharacterHeight);
  PhysicMaterial slick;
  slick.friction = 0.f;  // forces and drag do the steering; friction would stick to walls
  capsule->SetMaterial(slick);
  auto* extra = root.AddComponent<ConstantForce>();
  extra->force = {0.f, -kCharacterDownForce, 0.f};
  extra->SetEnabled(false);
  return {body, extra};
}

}  // namespace zv::game
