#include "match/ai_template.h"

#include "characters/ai_controller.h"
#include "characters/character_body.h"
#include "content/art/art.h"
#include "frontend/cosmetics/clip_players.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/network_sync.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/animation.h"

namespace zv::game {

using namespace layout;

void BuildAI(GameObject& root) {
  auto [body, extra] = BuildCharacterBody(root);
  body->SetIsKinematic(true);  // the countdown's "GO" lets it move

  auto* ai = root.AddComponent<AIController>();
  ai->rigidbody.Reset(body);
  ai->constantForce.Reset(extra);
  ai->SetEnabled(false);
  root.AddComponent<PlayerID>();
  root.AddComponent<AIModification>();
  GameObject* look = root.scene().CreateObject("Look", &root);
  art::BuildCharacterLook(*look, 0, Color::White());
  auto* anim = root.AddComponent<Animation>();
  for (AnimationClip& c : FinalAnimClips({"Look/Model"})) anim->AddClip(std::move(c));
  root.AddComponent<FinalAnims>();
  auto* sync = root.AddComponent<NetworkAI>();
  sync->aiController.Reset(ai);
}

void RegisterAITemplate(App& app) {
  app.RegisterTemplate("AI", BuildAI);
}

}  // namespace zv::game
