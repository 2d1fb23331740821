/*
 * Builds the bot object "AI" on an empty root: first the character body, then the controller that
 * is handed that body's rigidbody and constant force, then identity, weapon and network
 * components. The body starts kinematic and the controller disabled, so a new bot stays put. Its
 * looks are child objects, and AISkin keeps at most one of them active.
 */
#include "match/ai_template.h"

#include <string>
#include <vector>

#include "characters/ai_controller.h"
#include "characters/character_body.h"
#include "content/art/art.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/network_sync.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"

namespace zv::game {

using namespace layout;

namespace {

// Shows the one of a bot's looks that its AIModification names, as its portraits do.
class AISkin : public Component {
 public:
  std::vector<Ref<GameObject>> skins;

 protected:
  void LateUpdate() override {
    const auto* mod = GetComponent<AIModification>();
    const int want = mod ? mod->skinIndex : 0;
    // shown_ starts at -1, so the first pass applies even look 0; later frames stop here until
    // skinIndex changes.
    if (want == shown_) return;
    shown_ = want;
    for (size_t i = 0; i < skins.size(); ++i) {
      if (GameObject* s = skins[i].get()) s->SetActive(static_cast<int>(i) == want);
    }
  }

 private:
  int shown_ = -1;
};

}  // namespace

void BuildAI(GameObject& root) {
  auto [body, extra] = BuildCharacterBody(root);
  body->SetIsKinematic(true);  // the countdown's "GO" lets it move

  auto* ai = root.AddComponent<AIController>();
  ai->rigidbody.Reset(body);
  ai->constantForce.Reset(extra);
  ai->SetEnabled(false);
  root.AddComponent<PlayerID>();
  root.AddComponent<AIModification>();
  root.AddComponent<AIWeaponMaster>();
  auto* skin = root.AddComponent<AISkin>();
  for (int i = 0; i < art::kCharacterCount; ++i) {
    GameObject* look = root.scene().CreateObject("Skin" + std::to_string(i), &root);
    art::BuildCharacterLook(*look, i, Color::White());
    look->SetActive(i == 0);
    // The position in this list is what AISkin compares with skinIndex, so looks must be added in
    // index order.
    skin->skins.emplace_back(look);
  }
  auto* sync = root.AddComponent<NetworkAI>();
  sync->aiController.Reset(ai);
}

void RegisterAITemplate(App& app) {
  app.RegisterTemplate("AI", BuildAI);
}

}  // namespace zv::game
