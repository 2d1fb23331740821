/*
 * Wires what a match needs into the app's services in one pass, from clips, pictures and network
 * handlers to object templates, and ends by registering the builder of the match scene.
 */
#include "match/match_setup.h"

#include "characters/player_controller.h"
#include "content/art/art.h"
#include "content/audio/game_clips.h"
#include "match/field/ball_id.h"
#include "match/field/player_id.h"
#include "match/game_scene.h"
#include "match/goalpost.h"
#include "match/match_templates.h"
#include "platform/audio/audio_clip.h"
#include "platform/core/app.h"
#include "platform/net/net_client.h"
#include "platform/render/image.h"

namespace zv::game {

namespace {
// Calls are looked up by these strings, so sender and receiver must spell them alike.
void RegisterMatchRpcs(net::RpcRegistry& rpcs) {
  rpcs.Register("AssignTeamRPC", &PlayerID::AssignTeamRPC);
  rpcs.Register("ChangeBallOwner", &BallID::ChangeBallOwner);
  rpcs.Register("Goal", &Goalpost::GoalRPC);
  rpcs.Register("DashRPC", &PlayerController::DashRPC);
  rpcs.Register("DashStopRPC", &PlayerController::DashStopRPC);
  rpcs.Register("MagnetRPC", &PlayerController::MagnetRPC);
  rpcs.Register("RingShieldRPC", &PlayerController::RingShieldRPC);
  rpcs.Register("TeleportRPC", &PlayerController::TeleportRPC);
  rpcs.Register("ApplySkin", &PlayerModification::ApplySkin);
}
}  // namespace

void RegisterMatch(App& app) {
  // The scene is registered last, so its name also marks a finished set-up and a repeated call
  // changes nothing.
  if (app.HasScene(kGameSceneName)) return;
  // The synthesised clips are registered only into an empty library, so clips already there stay
  // as they are.
  if (app.Service<AudioClips>().all().empty()) RegisterSynthClips(app.Service<AudioClips>());
  art::RegisterPictures(app.Service<TextureLibrary>());
  RegisterMatchRpcs(app.Service<net::NetClient>().rpcs());
  RegisterMatchTemplates(app);
  app.RegisterScene(kGameSceneName, BuildGameScene);
}

}  // namespace zv::game
