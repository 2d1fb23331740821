/*
 * Assembles a bot from components and registers the builder under the name "AI". The rigidbody and
 * the extra force come first because the controller is given references to them. The result stands
 * idle, with a kinematic body and the controller and extra force off, until the controller is
 * enabled.
 */
#include "characters/ai_template.h"

#include "characters/ai_controller.h"
#include "match/game_scene_layout.h"
#include "match/network_sync.h"
#include "match/player_id.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/art/art.h"

namespace zv::game {

using namespace layout;

void BuildAI(GameObject& root) {
  root.SetTag("Player");
  root.SetLayer(kLayerPlayer);
  root.AddComponent<net::NetworkView>();
  auto* body = root.AddComponent<Rigidbody>();
  body->SetMass(kCharacterMass);
  body->SetDrag(kCharacterDrag);
  body->SetAngularDrag(5.f);
  body->SetFreezeRotation(true);
  body->SetIsKinematic(true);  // the countdown's "GO" lets it move
  auto* capsule = root.AddComponent<CapsuleCollider>();
  capsule->SetRadius(kCharacterRadius);
  capsule->SetHeight(kCharacterHeight);
  PhysicMaterial slick;
  slick.friction = 0.f;
  capsule->SetMaterial(slick);
  auto* extra = root.AddComponent<ConstantForce>();
  extra->force = {0.f, -kCharacterDownForce, 0.f};
  extra->SetEnabled(false);

  auto* ai = root.AddComponent<AIController>();
  ai->rigidbody.Reset(body);
  ai->constantForce.Reset(extra);
  ai->SetEnabled(false);
  root.AddComponent<PlayerID>();
  root.AddComponent<AIModification>();
  root.AddComponent<AIWeaponMaster>();
  // AIController::Facing reads the root's child 0, so a child created ahead of this one would
  // change what the steering takes for forward.
  GameObject* look = root.scene().CreateObject("Look", &root);
  art::BuildCharacterLook(*look, 0, Color::White());
  auto* sync = root.AddComponent<NetworkAI>();
  sync->aiController.Reset(ai);
}

void RegisterAITemplate(App& app) {
  app.RegisterTemplate("AI", BuildAI);
}

}  // namespace zv::game
