// Object templates of the match: "Player", "Ball", the popup and list rows, and the
// short-lived effects (frost fragments, shield pieces, landing dust, dash trail).
#include "match/scene/match_templates.h"

#include "match/scene/game_scene.h"

#include <string>

#include "characters/character_body.h"
#include "characters/player_controller.h"
#include "characters/ring_shield.h"
#include "content/art/art.h"
#include "frontend/cosmetics/clip_players.h"
#include "frontend/cosmetics/facing.h"
#include "frontend/cosmetics/fades.h"
#include "frontend/cosmetics/timed_effects.h"
#include "match/scene/ai_template.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/field/player_id.h"
#include "match/scene/game_scene.h"
#include "match/goal_event.h"
#include "match/goalpost.h"
#include "match/network_sync.h"
#include "match/player_list_item.h"
#include "match/scene_kit.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/constant_force.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/animation.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/outline.h"
#include "platform/render/particle_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "weapons/devices.h"

namespace zv::game {

using namespace layout;

namespace {

// The frost shell round the ball, the shards and their mist share this colour, so a change here
// shows in all three.
const Color kFrost = Color::Bytes(190, 235, 255, 200);
const Color kWhite = Color::White();
const Color kRedTeam = Color::Bytes(250, 159, 32);
const Color kBlueTeam = Color::Bytes(40, 207, 255);
// The award popup: a portrait and two lines of large text ("<name>" / "Scored..!!") side
// by side, small enough to leave the pitch in view.
constexpr Vec2 kPopupSize{640.f, 220.f};
constexpr float kPopupPortrait = 180.f;
constexpr float kPopupPadding = 20.f;
// The team disc glows a little so it reads on the sunlit pitch from across the stadium.
constexpr float kTeamRingGlow = 0.35f;
// The portal respawn fades the ball out and back in over about the 0.3 s each that the
// ball waits before and after its move, at 60 frames a second.
constexpr float kRespawnFadeSpeed = 2.f;
// The goal flash: a ring facing the camera that grows and shrinks away, with sparks that
// stop rising part way through; the explosion goes when its clip is over.
constexpr float kGoalFlashLength = 1.5f;
constexpr float kGoalSparksFor = 0.6f;
const Color kGoalFlash = Color::Bytes(255, 226, 140, 120);

// A disc under a character's feet in its team's colour: every character look reads as
// one team or the other at a glance.
class TeamRing : public Component {
 public:
  // The material the disc draws with, handed over by BuildCharacterParts. While it is null,
  // LateUpdate does nothing.
  MaterialPtr material;

 protected:
  // Reads the team again on every update instead of waiting for a notice, so a team assigned after
  // the character was built shows by itself. A value other than Red is drawn as blue.
  void LateUpdate() override {
    const PlayerID* id = gameObject().GetComponent<PlayerID>();
    if (!id || !material) return;
    const Color c = id->team == Team::Red ? kRedTeam : kBlueTeam;
    material->SetColor(c);
    // The glow is the team colour scaled by 0.35 with alpha kept at 1: a red channel of 250 out of
    // 255 gives about 0.34. It relies on the emission keyword that BuildCharacterParts enables on
    // this material.
    material->SetColor("_EmissionColor", Color{c.r * kTeamRingGlow, c.g * kTeamRingGlow, c.b * kTeamRingGlow, 1.f});
  }
};

// A short burst that removes itself.
ParticleSystem* Burst(GameObject& root, const Color& color, int count, float speed) {
  auto* ps = root.AddComponent<ParticleSystem>();
  ps->main.loop = false;
  ps->main.duration = 0.3f;
  ps->main.startLifetime = 0.6f;
  ps->main.startSpeed = speed;
  ps->main.startColor = color;
  // The stop action destroys the object the system sits on. A caller that wants to keep its object
  // must replace this value, as BuildBall does for the explosion.
  ps->main.stopAction = ParticleStopAction::Destroy;
  ps->emission.rateOverTime = 0.f;
  // The steady rate is zero, so the particles come from this single burst at time 0. Their 0.6 s
  // lifetime outlasts the 0.3 s duration.
  ps->emission.bursts = {{0.f, count}};
  ps->shape.shape = ParticleShape::Hemisphere;
  return ps;
}

// The order matters here: the controller takes the body and force made first, BuildCharacterParts
// then fills the controller's inherited fields, and the skin clips go into the Animation that step
// created.
void BuildPlayer(GameObject& root) {
  Scene& s = root.scene();
  auto [body, extra] = BuildCharacterBody(root);

  auto* pc = root.AddComponent<PlayerController>();
  pc->rigidbody.Reset(body);
  pc->constantForce.Reset(extra);

  root.AddComponent<PlayerID>();
  BuildCharacterParts(root, *pc);
  auto* mod = root.AddComponent<PlayerModification>();
  std::vector<std::string> models;
  for (int i = 0; i < art::kCharacterCount; ++i) {
    // Skins sit side by side under the root, and the index ties them together: skin 3 is the
    // object "Skin3", look 3 and entry 3 of playerSkins. Its clip path becomes "Skin3/Model", so
    // renaming the object would cut the clips off from the model.
    GameObject* skin = s.CreateObject("Skin" + std::to_string(i), &root);
    art::BuildCharacterLook(*skin, i, Color::White());
    mod->playerSkins.emplace_back(skin);
    models.push_back(skin->name() + "/Model");
  }
  // pc->animation is set inside BuildCharacterParts, so this loop has to stay after that call.
  for (AnimationClip& c : FinalAnimClips(models)) pc->animation->AddClip(std::move(c));
  root.AddComponent<FinalAnims>();
  auto* sync = root.AddComponent<NetworkPlayer>();
  sync->playerController.Reset(pc);
}

// Builds the ball in its dormant state: kinematic, without gravity, and with its collider and
// constant force disabled. BallID receives handles to those parts and to the effect objects, so
// whatever wakes the ball has to undo these settings together.
void BuildBall(GameObject& root) {
  Scene& s = root.scene();
  root.SetTag("Ball");
  root.SetLayer(kLayerBall);
  root.AddComponent<net::NetworkView>();
  auto* body = root.AddComponent<Rigidbody>();
  body->SetMass(kBallMass);
  body->SetDrag(kBallDrag);
  body->SetAngularDrag(kBallAngularDrag);
  body->SetIsKinematic(true);  // asleep and still for its first seconds
  body->SetUseGravity(false);
  // Sweeps the ball's path between physics steps, so a fast shot does not pass through a thin
  // collider.
  body->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
  auto* sphere = root.AddComponent<SphereCollider>();
  sphere->SetRadius(kBallRadius);
  PhysicMaterial bouncy;
  bouncy.bounciness = kBallBounciness;
  bouncy.friction = 0.3f;
  sphere->SetMaterial(bouncy);
  sphere->SetEnabled(false);
  auto* extra = root.AddComponent<ConstantForce>();
  extra->force = {0.f, kBallConstantForce, 0.f};
  extra->SetEnabled(false);

  auto* ball = root.AddComponent<BallID>();
  ball->rigidbody.Reset(body);
  ball->constantForce.Reset(extra);
  ball->sphereCollider.Reset(sphere);
  GameObject* look = s.CreateObject("Look", &root);
  art::BallLook ballLook = art::BuildBallLook(*look, kBallRadius);
  // These are the look's own materials, not copies made here. The dissolve effect below is given
  // the same body material.
  ball->ballMat = ballLook.body;
  ball->lightMats = ballLook.lights;
  ball->projectionLine.Reset(kit::Line(root, "ProjectionLine", Color::Bytes(255, 255, 255, 150), 0.08f));
  ball->projectionLine->gameObject().SetActive(true);
  ball->ballCollisionSound.Reset(kit::Sound(root, "Kick", 0.8f));
  // The shells are spheres sized in ball radii: 2.6 for the magnet, 2.3 for the frost and 2.0 for
  // the dissolve body. With both showing, the magnet shell therefore encloses the frost shell.
  GameObject* magnet = kit::Mesh(s, "MagnetBody", PrimitiveType::Sphere, Color::Bytes(160, 120, 255, 80), vec3::zero,
                                 Vec3(kBallRadius * 2.6f), &root);
  magnet->GetComponent<MeshRenderer>()->material().SetBlendMode(BlendMode::Transparent);
  magnet->SetActive(false);
  ball->magnetBody.Reset(magnet);
  GameObject* frost = kit::Mesh(s, "FreezeBody", PrimitiveType::Sphere, kFrost, vec3::zero, Vec3(kBallRadius * 2.3f), &root);
  frost->GetComponent<MeshRenderer>()->material().SetBlendMode(BlendMode::Transparent);
  frost->SetActive(false);
  ball->freezeBall.freezeBody.Reset(frost);
  ball->freezeBall.freezeLoop.Reset(kit::Sound(root, "Wind", 0.5f, true));
  ball->freezeBall.freezeExplosion.Reset(kit::Sound(root, "FrostExplosion"));
  GameObject* dissolve = kit::Mesh(s, "DissolveBall", PrimitiveType::Sphere, Color::Bytes(255, 255, 255, 160),
                                   vec3::zero, Vec3(kBallRadius * 2.f), &root);
  // The glow is a child of the dissolve body, so its scale multiplies the parent's: 2.0 times 1.12
  // gives 2.24 ball radii, just inside the frost shell's 2.3.
  GameObject* glow = kit::Mesh(s, "Glow", PrimitiveType::Sphere, Color::Bytes(255, 255, 255, 90), vec3::zero, Vec3(1.12f), dissolve);
  glow->GetComponent<MeshRenderer>()->material().SetBlendMode(BlendMode::Transparent);
  auto* timed = dissolve->AddComponent<Timed>();
  // The glow and dissolve materials are the two switched to the Dissolve shader below. The ball's
  // own body material is passed separately in m_Mat and keeps its shader here.
  timed->m_Mats = {glow->GetComponent<MeshRenderer>()->sharedMaterial(), dissolve->GetComponent<MeshRenderer>()->sharedMaterial()};
  timed->m_Mat = ballLook.body;
  for (const MaterialPtr& m : timed->m_Mats) m->SetShader("Dissolve");
  dissolve->SetActive(false);
  ball->dissolveBall.Reset(dissolve);
  GameObject* explosion = s.CreateObject("Explosion", &root);
  // Burst would destroy its object when it stops. The ball holds on to this explosion, along with
  // the flash and sparks under it, so the stop action is turned off.
  Burst(*explosion, Color::Bytes(255, 210, 90), 80, 14.f)->main.stopAction = ParticleStopAction::None;
  GameObject* flash = s.CreateObject("Flash", explosion);
  flash->AddComponent<LookAtCameraAlways>();
  GameObject* ring = kit::Mesh(s, "Ring", PrimitiveType::Cylinder, kGoalFlash, vec3::zero, {1.f, 0.02f, 1.f}, flash);
  ring->transform().SetLocalRotation(Euler(90.f, 0.f, 0.f));  // its flat face towards the camera
  ring->GetComponent<MeshRenderer>()->material().SetBlendMode(BlendMode::Transparent);
  auto* flashAnim = explosion->AddComponent<Animation>();
  // The track finds its target by the child name "Flash", which must match the object created
  // above. Its scale goes from 0.3 to 9 in the first 0.45 s, then falls to 0.01 by 1.5 s. The ring
  // is a child of Flash and is scaled with it.
  flashAnim->AddClip({ResetAnimation::kClip, kGoalFlashLength, WrapMode::Once,
                      {{"Flash", TrackProperty::LocalScale,
                        {{0.f, Vec3(0.3f)}, {0.45f, Vec3(9.f)}, {kGoalFlashLength, Vec3(0.01f)}}}}});
  // Sits on the same object as the Animation, whose clip was added under this class's own kClip
  // name.
  explosion->AddComponent<ResetAnimation>();
  ParticleSystem* sparks = kit::Particles(*explosion, "Sparks", Color::Bytes(255, 240, 170), 120.f, true);
  sparks->main.startSpeed = 9.f;
  sparks->gameObject().AddComponent<StopDelay>()->stopDelay = kGoalSparksFor;
  explosion->SetActive(false);
  ball->explosionEffect.Reset(explosion);
  GameObject* reappear = kit::Mesh(s, "RespawnBody", PrimitiveType::Sphere, Color::Bytes(235, 238, 245), vec3::zero,
                                   Vec3(kBallRadius * 2.f), &root);
  auto* respawn = root.AddComponent<TimedRespawn>();
  respawn->myBody.Reset(reappear->GetComponent<MeshRenderer>());
  // Only the renderer is switched off, not the object, unlike the magnet, frost and dissolve
  // bodies.
  respawn->myBody->SetEnabled(false);
  respawn->m_Mat = respawn->myBody->sharedMaterial();
  respawn->m_Mat->SetShader("Cutout");
  // The look must contain a child named "BallBody" with a MeshRenderer, since the result of the
  // search is used directly.
  respawn->mainBody.Reset(look->transform().Find("BallBody")->gameObject().GetComponent<MeshRenderer>());
  respawn->destructionSpeed = kRespawnFadeSpeed;
  ball->respawnEffect.Reset(respawn);
  root.AddComponent<Outline>();
  root.AddComponent<LensFlareBrightnessControl>();
  auto* sync = root.AddComponent<NetworkBall>();
  sync->rigidbody.Reset(body);
}

void BuildFrostFragments(GameObject& root) {
  Scene& s = root.scene();
  auto* scatter = root.AddComponent<FreezeBodyScatter>();
  auto* anim = root.AddComponent<Animation>();
  // The empty path targets the root, so the shards and mist beneath it shrink together, from full
  // size to a hundredth over one second.
  anim->AddClip({"BallScatter", 1.f, WrapMode::Once,
                 {{"", TrackProperty::LocalScale, {{0.f, Vec3(1.f)}, {1.f, Vec3(0.01f)}}}}});
  scatter->animation.Reset(anim);
  for (int i = 0; i < 8; ++i) {
    // A step of 0.785 radians is about 45 degrees, so eight shards close a ring of radius 0.8.
    // Heights cycle through 0, 0.3 and 0.6: shard 4 has an angle of 3.14 and lands near x = -0.8
    // at height 0.3.
    const float a = static_cast<float>(i) * 0.785f;
    GameObject* piece = kit::Mesh(s, "Shard", PrimitiveType::Box, kFrost,
                                  {std::cos(a) * 0.8f, 0.3f * static_cast<float>(i % 3), std::sin(a) * 0.8f}, Vec3(0.4f), &root);
    auto* rb = piece->AddComponent<Rigidbody>();
    rb->SetMass(0.05f);
    auto* box = piece->AddComponent<BoxCollider>();
    // The two lists are filled in step, so the same index gives the collider and the rigidbody of
    // one shard.
    scatter->colliders.emplace_back(box);
    scatter->rigidbodies.emplace_back(rb);
  }
  kit::Particles(root, "Mist", kFrost, 20.f, true);
}

void BuildBrokenShield(GameObject& root) {
  Scene& s = root.scene();
  auto* shatter = root.AddComponent<GoalpostBlockShatter>();
  for (int i = 0; i < 6; ++i) {
    // Six pieces form a zigzag wall: their centres run from x = -7.5 to 7.5 in steps of 3, and
    // their heights alternate between 1 and 4. Piece 3, for example, is centred at x = 1.5 and
    // height 4.
    GameObject* piece = kit::Mesh(s, "Piece", PrimitiveType::Box, Color::Bytes(200, 240, 255, 120),
                                  {-7.5f + 3.f * static_cast<float>(i), 1.f + static_cast<float>(i % 2) * 3.f, 0.f},
                                  {2.5f, 2.5f, 0.2f}, &root);
    auto* rb = piece->AddComponent<Rigidbody>();
    rb->SetMass(2.f);
    // As with the frost shards, matching indexes in the two lists belong to the same piece.
    shatter->colliders.emplace_back(piece->AddComponent<BoxCollider>());
    shatter->rigidbodies.emplace_back(rb);
  }
}

void BuildGoalEvent(GameObject& root) {
  Scene& s = root.scene();
  root.SetLayer(kLayerUI);
  kit::Rect(root, {0.5f, 0.5f}, {0.f, 0.f}, kPopupSize);
  auto* anim = root.AddComponent<Animation>();
  // The clips in clipNames share one motion, a growth from 0.01 to full size in 0.35 s.
  // ClampForever holds the last key, so the popup stays at full size once it has grown.
  for (const char* clip : GoalEvent::clipNames) {
    anim->AddClip({clip, 0.35f, WrapMode::ClampForever,
                   {{"", TrackProperty::LocalScale, {{0.f, Vec3(0.01f)}, {0.35f, Vec3(1.f)}}}}});
  }
  // the portrait at the left, the text in the space to its right
  GameObject* picture = kit::Panel(s, "EventImage", &root, {0.f, 0.5f}, {kPopupPadding, 0.f},
                                   {kPopupPortrait, kPopupPortrait}, ui::Color::White());
  // Three paddings are taken off: left of the portrait, between portrait and text, and right of
  // the text. That leaves 640 - 180 - 60 = 400 for the text.
  const float textWidth = kPopupSize.x - kPopupPortrait - 3.f * kPopupPadding;
  ui::Text* text = kit::Label(s, "EventText", &root, {1.f, 0.5f}, {-kPopupPadding, 0.f}, {textWidth, kPopupSize.y - kPopupPadding},
                              "", 54.f, ui::TextAnchor::MiddleLeft);
  text->fontStyle = ui::font_style::kBold;
  auto* ev = root.AddComponent<GoalEvent>();
  ev->animation.Reset(anim);
  ev->eventImage.Reset(picture->GetComponent<ui::Image>());
  ev->eventText.Reset(text);
  ev->SetEnabled(false);  // dormant until the controller shows it
  // Matches the first key of the clips, so the popup is a speck until one of them plays and there
  // is no jump when it starts.
  root.transform().SetLocalScale(Vec3(0.01f));
}

void BuildMessageRow(GameObject& root) {
  kit::Rect(root, {0.f, 0.f}, {0.f, 0.f}, {620.f, 48.f});
  ui::Text* t = kit::Label(root.scene(), "Text", &root, {0.f, 0.5f}, {310.f, 0.f}, {600.f, 48.f}, "", 34.f,
                           ui::TextAnchor::MiddleLeft);
  // Ties the text to the row's own rectangle, so it follows the row's size instead of the fixed
  // size passed to Label.
  t->gameObject().GetComponent<ui::RectTransform>()->StretchToParent();
}

void BuildPlayerListItem(GameObject& root) {
  Scene& s = root.scene();
  kit::Rect(root, {0.f, 0.f}, {0.f, 0.f}, {600.f, 84.f});
  auto* bg = root.AddComponent<ui::Image>();
  bg->color = ui::Color::Bytes(20, 28, 48, 220);
  auto* row = root.AddComponent<PlayerListInGameItem>();
  row->background.Reset(bg);
  row->characterImage.Reset(
      kit::Panel(s, "Portrait", &root, {0.f, 0.5f}, {48.f, 0.f}, {72.f, 72.f}, ui::Color::White())->GetComponent<ui::Image>());
  GameObject* rank = kit::Panel(s, "RankBG", &root, {0.f, 0.5f}, {130.f, 0.f}, {64.f, 64.f}, ui::Color::White());
  row->playerRankBG.Reset(rank->GetComponent<ui::Image>());
  // The rank text is a child of its badge, so moving or hiding the badge takes the number with it.
  row->playerRankText.Reset(kit::Label(s, "Rank", rank, {0.5f, 0.5f}, {0.f, 0.f}, {64.f, 64.f}, "", 30.f,
                                       ui::TextAnchor::MiddleCenter, ui::Color::Black()));
  row->playerNameText.Reset(kit::Label(s, "Name", &root, {0.f, 0.5f}, {340.f, 0.f}, {320.f, 70.f}, "", 36.f,
                                       ui::TextAnchor::MiddleLeft));
  row->scoreText.Reset(kit::Label(s, "Goals", &root, {1.f, 0.5f}, {-50.f, 0.f}, {80.f, 70.f}, "0", 40.f));
}

// Both effects put the burst on the template's root, so its stop action removes the whole spawned
// object and the spawner has nothing to clean up.
void BuildSlam(GameObject& root) { Burst(root, Color::Bytes(230, 220, 200, 200), 14, 3.f); }
void BuildDashEffect(GameObject& root) { Burst(root, Color::Bytes(255, 240, 120, 220), 30, 6.f); }

}  // namespace

// Takes the base CharacterMotor, so one routine serves both controller classes. It creates the
// Animation and stores it in m.animation, and callers that add more clips must do so after this
// returns.
void BuildCharacterParts(GameObject& root, CharacterMotor& m) {
  Scene& s = root.scene();
  m.jump = kJumpSpeed;
  m.dodge = kDodgeImpulse;
  m.SetEnabled(false);  // the countdown switches the local one on
  auto* anim = root.AddComponent<Animation>();
  // Jump and Land have no tracks: they take 0.3 s and 0.2 s to play but move nothing themselves.
  anim->AddClip({"Jump", 0.3f, WrapMode::Once, {}});
  anim->AddClip({"Land", 0.2f, WrapMode::Once, {}});
  m.animation.Reset(anim);
  m.jumpSound.Reset(kit::Sound(root, "Jump"));
  m.landSound.Reset(kit::Sound(root, "Land", 0.6f));
  m.dodgeSound.Reset(kit::Sound(root, "Dodge"));
  m.dashSound.Reset(kit::Sound(root, "Dodge"));
  m.teleportSound.Reset(kit::Sound(root, "PopUpOpen"));
  m.dashLine.Reset(kit::Line(root, "DashLine", Color::Bytes(255, 240, 120), 0.25f));
  m.magnetLine.Reset(kit::Line(root, "MagnetLine", Color::Bytes(160, 120, 255), 0.25f));
  m.teleportTrail.Reset(kit::Particles(root, "TeleportTrail", Color::Bytes(120, 220, 255), 60.f, false));
  m.magnetParticle.Reset(kit::Particles(root, "MagnetParticle", Color::Bytes(160, 120, 255), 30.f, false));
  GameObject* ring = s.CreateObject("RingShield", &root);
  // The weapons give the ring its orbs and circle.
  m.ringShield.Reset(ring->AddComponent<RingShield>());
  // The character's origin is at mid-height, so half the height down is foot level, and the extra
  // 0.03 lifts the disc clear of the ground. Blue is just the starting colour until TeamRing first
  // updates.
  GameObject* disc = kit::Mesh(s, "TeamRing", PrimitiveType::Cylinder, kBlueTeam, {0.f, -kCharacterHeight / 2 + 0.03f, 0.f},
                               {1.7f, 0.02f, 1.7f}, &root);
  auto* teamRing = root.AddComponent<TeamRing>();
  // TeamRing must hold the same material the disc renders with, otherwise its colour changes would
  // not show on the disc.
  teamRing->material = disc->GetComponent<MeshRenderer>()->sharedMaterial();
  teamRing->material->EnableKeyword("_EMISSION");
  disc->AddComponent<AlwaysRotate>();  // stays level whatever the body does
}

// The strings are the keys the templates are spawned by, so a rename here has to be matched
// wherever the name is used. The bot and results row builders live in other source files and are
// added through their own register functions.
void RegisterMatchTemplates(App& app) {
  app.RegisterTemplate("Player", BuildPlayer);
  app.RegisterTemplate("Ball", BuildBall);
  RegisterAITemplate(app);
  app.RegisterTemplate("FrostFragments", BuildFrostFragments);
  app.RegisterTemplate("BrokenShield", BuildBrokenShield);
  app.RegisterTemplate("GoalEvent", BuildGoalEvent);
  app.RegisterTemplate("MessageRow", BuildMessageRow);
  app.RegisterTemplate("PlayerListItem", BuildPlayerListItem);
  RegisterResultsTemplates(app);
  app.RegisterTemplate("Slam", BuildSlam);
  app.RegisterTemplate("DashEffect", BuildDashEffect);
}

}  // namespace zv::game
