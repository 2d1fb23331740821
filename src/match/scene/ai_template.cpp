#include "match/scene/ai_template.h"

#include <string>
#include <vector>

#include "characters/ai_controller.h"
#include "characters/character_body.h"
#include "content/art/art.h"
#include "frontend/cosmetics/clip_players.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/scene/match_templates.h"
#include "match/network_sync.h"
#include "platform/core/app.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/animation.h"

namespace zv::game {

namespace {
// The bot's stick is held forward: its dodge is a full impulse along its run. It never jumps.
constexpr float kBotStickForward = 1.f;
}  // namespace

void BuildAI(GameObject& root) {
  auto [body, extra] = BuildCharacterBody(root);
  body->SetIsKinematic(true);  // the countdown's "GO" lets it move
  // The visible body comes first: the steering reads its facing from the first child.
  GameObject* look = root.scene().CreateObject("Body", &root);

  auto* ai = root.AddComponent<AIController>();
  ai->rigidbody.Reset(body);
  ai->constantForce.Reset(extra);
  ai->camForward = {0.f, 0.f, 1.f};
  ai->inputY = kBotStickForward;
  root.AddComponent<PlayerID>();
  BuildCharacterParts(root, *ai);
  auto* mod = root.AddComponent<AIModification>();
  std::vector<std::string> models;
  for (int i = 0; i < art::kCharacterCount; ++i) {
    GameObject* skin = root.scene().CreateObject("Skin" + std::to_string(i), look);
    art::BuildCharacterLook(*skin, i, Color::White());
    mod->playerSkins.emplace_back(skin);
    models.push_back(look->name() + "/" + skin->name() + "/Model");
  }
  for (AnimationClip& c : FinalAnimClips(models)) ai->animation->AddClip(std::move(c));
  root.AddComponent<FinalAnims>();
  auto* face = root.AddComponent<FaceMotion>();
  face->rigidbody.Reset(body);
  face->body.Reset(look);
  auto* sync = root.AddComponent<NetworkAI>();
  sync->aiController.Reset(ai);
}

void RegisterAITemplate(App& app) { app.RegisterTemplate("AI", BuildAI); }

}  // namespace zv::game
