/*
 * Drives the local player's body in each physics step: FixedUpdate stores the input in inherited
 * fields, turns it into a camera-relative push, then hands over to the inherited jump and dodge
 * steps. The other overrides report missions, request ball ownership over the network, and keep
 * the orbit camera and on-screen controls in step with teleports and mirrored controls.
 * PlayerModification hides all skins in Awake; in Start, the owning copy sends its stored choice,
 * which ApplySkin shows.
 */
#include "characters/player_controller.h"

#include <cmath>

#include "characters/player_input.h"
#include "characters/skins.h"
#include "match/field/ball_id.h"
#include "match/field/match_view.h"
#include "match/field/player_id.h"
#include "platform/core/app.h"
#include "platform/input/input.h"
#include "platform/input/orbit_camera.h"
#include "platform/net/network_view.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/store/preferences_store.h"
#include "progression/player_data.h"
#include "rooms/remote_call.h"
#include "rooms/room_link.h"

namespace zv::game {

Transform* PlayerController::CameraTransform() const {
  Camera* cam = MainCamera(scene());
  return cam ? &cam->transform() : nullptr;
}

void PlayerController::FixedUpdate() {
  Rigidbody* body = rigidbody.get();
  if (!body) return;
  const InputState in = app().Service<PlayerInput>().Read();
  inputX = in.horizontal;
  inputY = in.vertical;
  inputZ = in.jump ? 1.f : 0.f;
  inputW = in.dodge ? 1.f : 0.f;
  Transform* cam = CameraTransform();
  // Without a main camera the world axes stand in, so the stick still moves the body.
  const Vec3 camFwd = cam ? cam->forward() : vec3::forward;
  const Vec3 camRight = cam ? cam->right() : vec3::right;
  camForward = Normalized(camFwd * scaleForward);
  move = Normalized(inputY * camForward + inputX * camRight);

  if (!inAir && !inDash) {
    if (!isInverted && isFreeze) {
      StopBody();
    } else {
      body->AddForce(move * speed * (isInverted ? -1.f : 1.f));
    }
  }
  DownForceAndJump(*body);
  Vec3 dir;
  // Forward input wins over sideways input for the dodge: inputY = -1 gives the flattened camera
  // forward reversed, whatever inputX is. When neither passes 0.5, the dodge goes where the camera
  // faces.
  if (std::abs(inputY) > 0.5f) {
    dir = Vec3(camFwd.x, 0.f, camFwd.z) * inputY;
  } else if (std::abs(inputX) > 0.5f) {
    dir = Vec3(camRight.x, 0.f, camRight.z) * inputX;
  } else {
    dir = Vec3(camFwd.x, 0.f, camFwd.z);
  }
  Dodge(*body, dir);
}

void PlayerController::OnJumped() { PlayerData::Instance().MissionProgress(11); }
void PlayerController::OnBallTouched() { PlayerData::Instance().MissionProgress(14); }

void PlayerController::ClaimBallByMagnet(BallID& ball) {
  PlayerID* owner = ball.currentOwner.get();
  MatchView* match = MatchView::Instance();
  GameObject* local = match ? match->localPlayer() : nullptr;
  // An unowned ball, or one whose owner bears the local nickname, needs no request. Otherwise the
  // call goes through the ball's view; currentOwner is not changed here.
  if (!owner || owner->playerName == RoomLink::LocalNickName() || !local) return;
  auto* ballView = ball.GetComponent<NetworkView>();
  auto* localView = local->GetComponent<NetworkView>();
  if (ballView && localView) SendCall(*ballView, vocab::call::ChangeBallOwner, localView->viewID());
}

void PlayerController::AfterTeleport() {
  MatchView* match = MatchView::Instance();
  OrbitCamera* rig = match ? match->orbitCamera() : nullptr;
  if (!match || !rig) return;
  const Vec2 look = match->localLookAngles();
  rig->SetAngles(look.x, look.y);
}

void PlayerController::MirrorControls(bool on) {
  MatchView* match = MatchView::Instance();
  if (OrbitCamera* rig = match ? match->orbitCamera() : nullptr) rig->invertLook = on;
  if (GameObject* panel = match ? match->weaponPanel() : nullptr) {
    panel->transform().SetLocalScale(on ? Vec3(-1.f, 1.f, 1.f) : Vec3(1.f));
  }
  TouchJoystick& stick = app().Service<Input>().joystick();
  if (on) {
    stick.PlaceBottomRight();
  } else {
    stick.PlaceBottomLeft();
  }
}

void PlayerModification::Awake() {
  for (auto& skin : playerSkins) {
    if (GameObject* s = skin.get()) s->SetActive(false);
  }
}

void PlayerModification::Start() {
  auto* view = GetComponent<NetworkView>();
  // Only the owner reads its preferences, since another copy would find this device's choice
  // instead of the owner's.
  if (!view || !view->isMine()) return;
  skinIndex = app().Service<PreferencesStore>().GetInt("SelectedCharacterIndex", 0);
  SendCall(*view, vocab::call::ApplySkin, int32_t(skinIndex));
}

void PlayerModification::ApplySkin(int i) {
  if (ShowSkin(playerSkins, i)) skinIndex = i;
}

}  // namespace zv::game
