#include "match/scene/match_setup.h"

#include "characters/ai_controller.h"
#include "characters/player_controller.h"
#include "content/art/art.h"
#include "content/audio/game_clips.h"
#include "match/field/ball_id.h"
#include "match/field/player_id.h"
#include "match/scene/game_scene.h"
#include "match/goalpost.h"
#include "match/scene/match_templates.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/app.h"
#include "platform/net/net_client.h"
#include "platform/render/image.h"
#include "rooms/remote_call.h"
#include "weapons/weapon_call_bounds.h"
#include "weapons/weapon_setup.h"

namespace zv::game {

namespace {
// The ability bodies every character carries, filed under each controller class.
template <class C>
void RegisterAbilityCalls(net::RpcRegistry& rpcs) {
  using namespace vocab::call;
  RegisterCallAs<C>(rpcs, DashRPC, &CharacterMotor::DashRPC);
  RegisterCallAs<C>(rpcs, DashStopRPC, &CharacterMotor::DashStopRPC);
  RegisterCallAs<C>(rpcs, MagnetRPC, &CharacterMotor::MagnetRPC, [](const C&, const net::MessageInfo&, float force) {
    return WeaponCallBounds::Duration(Weapons::Magnet, force);
  });
  RegisterCallAs<C>(rpcs, RingShieldRPC, &CharacterMotor::RingShieldRPC,
                    [](const C&, const net::MessageInfo&, float duration) {
                      return WeaponCallBounds::Duration(Weapons::RingShield, duration);
                    });
  RegisterCallAs<C>(rpcs, TeleportRPC, &CharacterMotor::TeleportRPC);
}

void RegisterMatchRpcs(net::RpcRegistry& rpcs) {
  using namespace vocab::call;
  RegisterCall(rpcs, AssignTeamRPC, &PlayerID::AssignTeamRPC);
  RegisterCall(rpcs, ChangeBallOwner, &BallID::ChangeBallOwner);
  RegisterCall(rpcs, Goal, &Goalpost::GoalRPC);
  RegisterAbilityCalls<PlayerController>(rpcs);
  RegisterAbilityCalls<AIController>(rpcs);
  // One call name is registered for two component classes, the player's and the bot's.
  RegisterCall(rpcs, ApplySkin, &PlayerModification::ApplySkin);
  RegisterCall(rpcs, ApplySkin, &AIModification::ApplySkin);
}
}  // namespace

void RegisterMatch(App& app) {
  // The scene name doubles as the mark that setup has run, so a second call leaves before
  // registering anything twice.
  if (app.HasScene(kGameSceneName)) return;
  // Synthesised clips go in only when the library is empty, so clips loaded beforehand stay.
  if (app.Service<AudioClips>().all().empty()) RegisterSynthClips(app.Service<AudioClips>());
  art::RegisterPictures(app.Service<TextureLibrary>());
  RegisterMatchRpcs(app.Service<net::NetClient>().rpcs());
  RegisterMatchTemplates(app);
  RegisterWeapons(app);
  app.RegisterScene(kGameSceneName, BuildGameScene);
}

}  // namespace zv::game
