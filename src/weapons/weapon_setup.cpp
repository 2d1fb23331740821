// The weapon templates: the seven shots, the portals and the spring trap, the short local
// visuals, and the weapon pieces added to the characters and the ball.
#include "weapons/weapon_setup.h"

#include "characters/ai_controller.h"
#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/field/game_scene_layout.h"
#include "match/hud_manager.h"
#include "match/network_sync.h"
#include "match/field/player_id.h"
#include "match/scene_kit.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/net/net_client.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "rooms/remote_call.h"
#include "weapons/ai_weapon_master.h"
#include "weapons/devices.h"
#include "weapons/field_of_view.h"
#include "weapons/projectile.h"
#include "weapons/weapon_call_bounds.h"
#include "weapons/weapon_master.h"

namespace zv::game {

using namespace layout;

namespace {

// Homing shots outrun a sprinting character (about 10 m/s) and a hard-hit ball.
constexpr float kHomingSpeed = 32.f;
// Straight shots travel 20 m in their one second of flight.
constexpr float kStraightSpeed = 20.f;
// Radius of the shot's collider; the visible core is scaled by twice this, 1.2.
constexpr float kShotRadius = 0.6f;
// The portal mouth: wide enough that a ball pulled in fast still overlaps it.
constexpr float kPortalRadius = 2.5f;
constexpr float kTrapRadius = 1.6f;
// The wall: wide enough to close a shooting lane, low enough to jump.
const Vec3 kWallSize{10.f, 4.f, 1.f};
constexpr double kMarkSeconds = 1.5;

const Color kPunchColor = Color::Bytes(255, 170, 60);
const Color kKickColor = Color::Bytes(255, 90, 90);
const Color kFrostColor = Color::Bytes(150, 225, 255);
const Color kInvertColor = Color::Bytes(200, 90, 255);
const Color kPortalColor = Color::Bytes(120, 80, 255);
const Color kWallColor = Color::Bytes(90, 200, 255, 170);
const Color kTrapColor = Color::Bytes(70, 75, 80);
const Color kBlindColor = Color::Bytes(30, 30, 30, 200);
const Color kShockColor = Color::Bytes(255, 255, 255, 180);
const Color kSpeedColor = Color::Bytes(255, 240, 90);
const Color kPowerColor = Color::Bytes(255, 120, 30);

template <class C, class B, class... A, class Bounds = detail::NoBounds>
void Handler(net::RpcRegistry& rpcs, const auto& call, void (B::*method)(A...), Bounds bounds = {}) {
  RegisterCall(rpcs, call, static_cast<void (C::*)(A...)>(method), std::move(bounds));
}

using Info = net::MessageInfo;
using B = WeaponCallBounds;

// A timed effect's call carries only its duration.
auto TimedBy(Weapons w) {
  return [w](const WeaponCarrier&, const Info&, float duration) { return B::Duration(w, duration); };
}

template <class C>
void RegisterCarrierCalls(net::RpcRegistry& rpcs) {
  using namespace vocab::call;
  Handler<C>(rpcs, SwapRPC, &WeaponCarrier::SwapRPC);
  Handler<C>(rpcs, VacuumRPC, &WeaponCarrier::VacuumRPC, [](const WeaponCarrier& c, const Info&, int team, float d) {
    return B::OwnSide(c, team) && B::Duration(Weapons::Vacuum, d);
  });
  Handler<C>(rpcs, GoalpostBlockRPC, &WeaponCarrier::GoalpostBlockRPC,
             [](const WeaponCarrier& c, const Info&, int goalpost) { return B::OwnSide(c, goalpost); });
  Handler<C>(rpcs, PowerChargeRPC, &WeaponCarrier::PowerChargeRPC, TimedBy(Weapons::Powercharge));
  Handler<C>(rpcs, SpeedRPC, &WeaponCarrier::SpeedRPC, TimedBy(Weapons::Speed));
  Handler<C>(rpcs, ShockwaveRPC, &WeaponCarrier::ShockwaveRPC,
             [](const WeaponCarrier& c, const Info&, const Vec3& at) { return B::NearCharacter(c, at); });
  Handler<C>(rpcs, BallShockwaveRPC, &WeaponCarrier::BallShockwaveRPC,
             [](const WeaponCarrier&, const Info&, const Vec3& at) { return B::NearBall(at); });
  Handler<C>(rpcs, BlindRPC, &WeaponCarrier::BlindRPC,
             [](const WeaponCarrier& c, const Info&, const std::string& team, const Vec3& at, float d) {
               return B::OwnTeam(c, team) && B::NearCharacter(c, at) && B::Duration(Weapons::Blind, d);
             });
  Handler<C>(rpcs, ReverseMagnetRPC, &WeaponCarrier::ReverseMagnetRPC, TimedBy(Weapons::ReverseMagnet));
}

void RegisterShotCalls(net::RpcRegistry& rpcs) {
  using namespace vocab::call;
  using P = const Projectile&;
  RegisterCall(rpcs, ExplosionRPC, &Projectile::ExplosionRPC);
  RegisterCall(rpcs, PunchRPC, &Projectile::PunchRPC, [](P s, const Info&, const Vec3& force) {
    return B::HitsBall(s, Weapons::Punch) && B::Impulse(s, force, Projectile::kPunchForce);
  });
  RegisterCall(rpcs, KickRPC, &Projectile::KickRPC, [](P s, const Info&, const Vec3& force, int target) {
    return B::HitsCharacter(s, Weapons::Kick, target) && B::Impulse(s, force, Projectile::kKickForce);
  });
  RegisterCall(rpcs, FreezeBallRPC, &Projectile::FreezeBallRPC, [](P s, const Info&, float d) {
    return B::HitsBall(s, Weapons::FreezeBall) && B::Duration(Weapons::FreezeBall, d);
  });
  RegisterCall(rpcs, FreezePlayerRPC, &Projectile::FreezePlayerRPC, [](P s, const Info&, int target, float d) {
    return B::HitsCharacter(s, Weapons::FreezePlayer, target) && B::Duration(Weapons::FreezePlayer, d);
  });
  RegisterCall(rpcs, InvertRPC, &Projectile::InvertRPC, [](P s, const Info&, int target, float d) {
    return B::HitsCharacter(s, Weapons::InvertControls, target) && B::Duration(Weapons::InvertControls, d);
  });
  // The portal goes to the client that owns the shot, and to no one else.
  RegisterCall(rpcs, SpawnBallPortalRPC, &Projectile::SpawnBallPortalRPC, [](P s, const Info&, int actor, float d) {
    const auto* view = s.GetComponent<net::NetworkView>();
    return s.weapons == Weapons::BallPortal && view && actor == view->ownerActorNr() &&
           B::Duration(Weapons::BallPortal, d);
  });
  RegisterCall(rpcs, SpawnWallBlockRPC, &Projectile::SpawnWallBlockRPC, [](P s, const Info&, float d) {
    return s.weapons == Weapons::WallBlock && B::Duration(Weapons::WallBlock, d);
  });
}

void RegisterWeaponCalls(net::RpcRegistry& rpcs) {
  using namespace vocab::call;
  RegisterCarrierCalls<WeaponMaster>(rpcs);
  RegisterCarrierCalls<AIWeaponMaster>(rpcs);
  RegisterShotCalls(rpcs);
  RegisterCall(rpcs, PlayerPortalRPC, &Portal::PlayerPortalRPC);
  RegisterCall(rpcs, BallPortalRPC, &Portal::BallPortalRPC);
  RegisterCall(rpcs, SpringTrapRPC, &SpringTrap::SpringTrapRPC);
}

// Adds a single puff: the steady rate is zero and all particles come from one burst at time 0.
ParticleSystem* Burst(GameObject& root, const Color& color, int count, float speed, float lifetime = 0.6f) {
  auto* ps = root.AddComponent<ParticleSystem>();
  ps->main.loop = false;
  ps->main.duration = 0.3f;
  ps->main.startLifetime = lifetime;
  ps->main.startSpeed = speed;
  ps->main.startColor = color;
  ps->main.startSize = 0.5f;
  // Relies on looping being off, since an effect that repeats does not come to a stop by itself.
  // The root passed in should be a child made for the burst, as the callers do, and not the shot
  // or trap itself.
  ps->main.stopAction = ParticleStopAction::Destroy;
  ps->emission.rateOverTime = 0.f;
  ps->emission.bursts = {{0.f, count}};
  ps->shape.shape = ParticleShape::Sphere;
  ps->material->SetBlendMode(BlendMode::Additive);
  return ps;
}

// A sound that plays when its object is switched on.
class SoundOnEnable : public Component {
 protected:
  // Serves children that are built inactive, such as a shot's impact: switching the object on
  // plays its sound, with no further call. An object without an AudioSource stays silent.
  void OnEnable() override {
    if (auto* s = GetComponent<AudioSource>()) s->Play();
  }
};

AudioSource* OwnSound(GameObject& on, const std::string& clip, float volume = 1.f, bool loop = false) {
  return kit::Sound(on, clip, volume, loop);
}

// A shot: body, collider, stream, flight trail as first child, then `second`.
Projectile* BuildShot(GameObject& root, Weapons w, const Color& color, bool solid, float speed) {
  // The sync component and the projectile share the one body on the root. The caller adds the
  // second child afterwards, so Flight must be the only direct child made here.
  Scene& s = root.scene();
  root.AddComponent<net::NetworkView>();
  auto* body = root.AddComponent<Rigidbody>();
  body->SetMass(1.f);
  body->SetUseGravity(false);
  body->SetFreezeRotation(true);
  // Discrete: at 32 m/s a shot moves 0.64 m a step, less than it and anything it meets measure
  // together, and the ignore lists hold for it.
  auto* sphere = root.AddComponent<SphereCollider>();
  sphere->SetRadius(kShotRadius);
  sphere->SetIsTrigger(!solid);
  auto* sync = root.AddComponent<NetworkProjectile>();
  sync->rigidbody.Reset(body);
  auto* p = root.AddComponent<Projectile>();
  p->weapons = w;
  p->rigidbody.Reset(body);
  p->collider.Reset(sphere);
  p->followSpeed = speed;
  // Core, trail and launch sound hang under this one object, so the flight look can be switched
  // off without touching the root.
  GameObject* flight = s.CreateObject("Flight", &root);
  kit::Mesh(s, "Core", PrimitiveType::Sphere, color, vec3::zero, Vec3(kShotRadius * 2.f), flight)
      ->GetComponent<MeshRenderer>()
      ->material()
      .EnableKeyword("_EMISSION");
  ParticleSystem* trail = kit::Particles(*flight, "Trail", color, 60.f, true);
  trail->main.startLifetime = 0.5f;
  trail->main.startSize = 0.4f;
  OwnSound(*flight, "Launch", 0.7f)->playOnAwake = true;
  return p;
}

// Has to follow BuildShot, which makes Flight first, so that Impact becomes the second child.
void AddImpact(GameObject& root, const Color& color, const std::string& clip) {
  GameObject* impact = root.scene().CreateObject("Impact", &root);
  Burst(*impact, color, 60, 10.f);
  OwnSound(*impact, clip);
  impact->AddComponent<SoundOnEnable>();
  impact->SetActive(false);
}

// Solid is true for punch and kick, which strike with a real collider, and false for the freeze
// and invert shots, which pass through as triggers.
void BuildHoming(GameObject& root, Weapons w, const Color& color, bool solid, const std::string& clip) {
  BuildShot(root, w, color, solid, kHomingSpeed);
  AddImpact(root, color, clip);
}

void BuildWallShot(GameObject& root) {
  Scene& s = root.scene();
  BuildShot(root, Weapons::WallBlock, kWallColor, false, kStraightSpeed);
  GameObject* wall = s.CreateObject("Wall", &root);
  wall->SetTag("Stadium");
  // AddCarrierParts gives FieldOfView this layer as its obstacle mask, so a standing wall counts
  // as an obstacle to sight just as the stadium does.
  wall->SetLayer(kLayerStadium);
  wall->AddComponent<WallBlockWall>();
  auto* box = wall->AddComponent<BoxCollider>();
  box->SetSize(kWallSize);
  // Half the height less 0.5 puts the centre at 1.5, so the 4 high wall runs from 0.5 below the
  // shot's centre to 3.5 above it. The visible mesh below uses the same offset and size and must
  // change with it.
  box->SetCenter({0.f, kWallSize.y / 2.f - 0.5f, 0.f});
  GameObject* look = kit::Mesh(s, "Field", PrimitiveType::Box, kWallColor, {0.f, kWallSize.y / 2.f - 0.5f, 0.f},
                               kWallSize, wall);
  Material& m = look->GetComponent<MeshRenderer>()->material();
  m.SetBlendMode(BlendMode::Transparent);
  m.EnableKeyword("_EMISSION");
  auto* field = wall->AddComponent<Forcefield>();
  field->Field.Reset(look);
  OwnSound(*wall, "Block");
  wall->AddComponent<SoundOnEnable>();
  wall->SetActive(false);
}

void BuildBallPortalShot(GameObject& root) { BuildShot(root, Weapons::BallPortal, kPortalColor, false, kStraightSpeed); }

void BuildPortal(GameObject& root, Weapons w) {
  Scene& s = root.scene();
  root.AddComponent<net::NetworkView>();
  auto* mouth = root.AddComponent<SphereCollider>();
  mouth->SetRadius(kPortalRadius);
  mouth->SetIsTrigger(true);
  // Built disabled, so the portal takes nothing in until its collider is switched on.
  mouth->SetEnabled(false);
  auto* portal = root.AddComponent<Portal>();
  portal->weapons = w;
  portal->collider.Reset(mouth);
  // Scaled to twice the radius, 5 across, so the disc shows the area the trigger covers.
  GameObject* disc = kit::Mesh(s, "Disc", PrimitiveType::Cylinder, kPortalColor.WithAlpha(0.6f), {0.f, 0.05f, 0.f},
                               {kPortalRadius * 2.f, 0.05f, kPortalRadius * 2.f}, &root);
  disc->GetComponent<MeshRenderer>()->material().SetBlendMode(BlendMode::Transparent);
  disc->GetComponent<MeshRenderer>()->material().EnableKeyword("_EMISSION");
  ParticleSystem* swirl = kit::Particles(root, "PortalParticles", kPortalColor, 80.f, true);
  swirl->shape.shape = ParticleShape::Sphere;
  swirl->shape.radius = kPortalRadius;
  swirl->main.startSpeed = -3.f;  // drawn inwards
  portal->portalParticles.Reset(swirl);
}

void BuildSpringTrap(GameObject& root) {
  Scene& s = root.scene();
  root.AddComponent<net::NetworkView>();
  auto* body = root.AddComponent<Rigidbody>();
  body->SetMass(5.f);
  body->SetFreezeRotation(true);
  auto* sub = root.AddComponent<BoxCollider>();
  sub->SetSize({1.4f, 0.3f, 1.4f});
  sub->SetCenter({0.f, -0.75f, 0.f});
  auto* trigger = root.AddComponent<SphereCollider>();
  trigger->SetRadius(kTrapRadius);
  trigger->SetCenter({0.f, -0.5f, 0.f});
  trigger->SetIsTrigger(true);
  trigger->SetEnabled(false);
  auto* trap = root.AddComponent<SpringTrap>();
  trap->subCollider.Reset(sub);
  trap->triggerableCollider.Reset(trigger);
  GameObject* mesh = kit::Mesh(s, "TrapMesh", PrimitiveType::Cylinder, kTrapColor, {0.f, -0.75f, 0.f}, {1.4f, 0.15f, 1.4f}, &root);
  trap->springTrapMesh.Reset(mesh->GetComponent<MeshRenderer>());
  auto* light = root.AddComponent<LandmineBlinkLight>();
  // Each blink is 0.01 s shorter than the last: from 0.77 s the countdown runs 60.06 s,
  // so the light still blinks, at its fastest, when the trap goes off at 59.5 s.
  light->time = 0.77;
  for (int i = 0; i < 4; ++i) {
    const float a = 1.5708f * static_cast<float>(i);
    GameObject* dot = kit::Mesh(s, "Ring" + std::to_string(i), PrimitiveType::Sphere, Color::Bytes(255, 60, 40),
                                {std::cos(a) * 0.5f, -0.62f, std::sin(a) * 0.5f}, Vec3(0.16f), mesh);
    MaterialPtr m = dot->GetComponent<MeshRenderer>()->sharedMaterial();
    m->SetColor("_EmissionColor", Color::Bytes(255, 60, 40));
    light->lightMats[static_cast<size_t>(i)] = m;
  }
  GameObject* main = kit::Mesh(s, "MainLight", PrimitiveType::Sphere, Color::Bytes(255, 40, 30), {0.f, -0.6f, 0.f},
                               Vec3(0.3f), mesh);
  light->mainLightMat = main->GetComponent<MeshRenderer>()->sharedMaterial();
  light->mainLightMat->SetColor("_EmissionColor", Color::Bytes(255, 40, 30));
  light->timeBeep.Reset(OwnSound(root, "TimeBeep", 0.5f));
  trap->landmineBlinkLight.Reset(light);
  GameObject* blast = s.CreateObject("Explosion", &root);
  Burst(*blast, Color::Bytes(255, 200, 80), 90, 12.f, 0.8f);
  blast->SetActive(false);
  trap->explosion.Reset(blast);
  trap->springSound.Reset(OwnSound(root, "Spring"));
}

void BuildMark(GameObject& root, const Color& color) {
  ParticleSystem* ps = kit::Particles(root, "Beam", color, 80.f, true);
  ps->shape.angle = 5.f;
  ps->main.startSpeed = 6.f;
  root.AddComponent<SoundOnEnable>();
  // The delayed destroy is scheduled at build time, so a mark cleans itself up 1.5 seconds later
  // and the spawner needs no handle to it.
  root.scene().Destroy(&root, kMarkSeconds);
}

void BuildRing(GameObject& root, const Color& color, float endScale, float seconds, const std::string& clip) {
  GameObject* look = kit::Mesh(root.scene(), "Ring", PrimitiveType::Cylinder, color, vec3::zero, {1.f, 0.05f, 1.f}, &root);
  Material& m = look->GetComponent<MeshRenderer>()->material();
  m.SetBlendMode(BlendMode::Transparent);
  m.EnableKeyword("_EMISSION");
  // Sits on the mesh and not on the root, so growing scales the look alone and leaves the root at
  // its own scale.
  auto* ring = look->AddComponent<ExpandingRing>();
  ring->endScale = endScale;
  ring->seconds = seconds;
  ring->material = look->GetComponent<MeshRenderer>()->sharedMaterial();
  if (!clip.empty()) OwnSound(root, clip)->playOnAwake = true;
  // The extra 0.1 second lets the ring reach its end scale before it is removed: a 0.5 second ring
  // lives 0.6.
  root.scene().Destroy(&root, seconds + 0.1);
}

// The weapon pieces every character carries, human or bot.
template <class Master>
Master* AddCarrierParts(GameObject& root, Transform* aim, bool isPlayer) {
  // The root must already have its NetworkView, since the field of view stores it as the owner.
  // Children added here come after those of the base template, so the indexes of the earlier ones
  // do not move.
  Scene& s = root.scene();
  GameObject* eyes = s.CreateObject("FieldOfView", &root);
  auto* fov = eyes->AddComponent<FieldOfView>();
  fov->isPlayer = isPlayer;
  fov->ownerView.Reset(root.GetComponent<net::NetworkView>());
  fov->self.Reset(&root);
  // Layer masks hold one bit per layer: the targets are characters and the ball, and stadium
  // geometry is the obstacle.
  fov->targetMask = (1u << kLayerPlayer) | (1u << kLayerBall);
  fov->obstacleMask = 1u << kLayerStadium;
  // With a given transform the view aims by it, as for the bot. With none it aims by its own
  // object, and AimWithCamera is then added to that object.
  fov->aim.Reset(aim ? &aim->gameObject() : eyes);
  if (!aim) eyes->AddComponent<AimWithCamera>();

  auto* master = root.AddComponent<Master>();
  master->fieldOfView.Reset(fov);
  // The extra 0.1 makes the shell stand out from the body it covers. It stays hidden until the
  // launcher's freezeBody is switched on.
  GameObject* frost = kit::Mesh(s, "FreezeBody", PrimitiveType::Capsule, kFrostColor.WithAlpha(0.6f), vec3::zero,
                                {1.3f, kCharacterHeight / 2.f + 0.1f, 1.3f}, &root);
  frost->GetComponent<MeshRenderer>()->material().SetBlendMode(BlendMode::Transparent);
  frost->SetActive(false);
  master->freezeBody.Reset(frost);
  master->powerCharge.Reset(kit::Particles(root, "PowerCharge", kPowerColor, 50.f, false));
  ParticleSystem* trail = kit::Particles(root, "SpeedTrail", kSpeedColor, 70.f, false);
  trail->main.startSpeed = 0.2f;
  trail->main.startLifetime = 0.9f;
  master->speed.Reset(trail);
  ParticleSystem* wave = kit::Particles(root, "Shockwave", kShockColor, 0.f, false);
  wave->main.loop = false;
  wave->emission.bursts = {{0.f, 120}};
  wave->main.startSpeed = 18.f;
  wave->shape.shape = ParticleShape::Sphere;
  master->shockwave.Reset(wave);
  return master;
}

// Taking the controller as auto lets one function serve PlayerController and AIController, which
// need only have sound fields of the same names.
void AddSounds(GameObject& root, auto& controller) {
  controller.swapPlayerSound.Reset(OwnSound(root, "SwapPlayer"));
  controller.speedSound.Reset(OwnSound(root, "Speed"));
  controller.powerChargeSound.Reset(OwnSound(root, "PowerCharge"));
  controller.blindSound.Reset(OwnSound(root, "Blind"));
  controller.portalTriggerSound.Reset(OwnSound(root, "PortalTrigger"));
  controller.shockwaveSound.Reset(OwnSound(root, "Shockwave"));
}

void AddRingParts(GameObject& root) {
  // The base template may already carry a RingShield child; reusing it avoids a second one. If
  // there were several, the last would be taken.
  GameObject* ringObj = nullptr;
  for (Transform* c : root.transform().children()) {
    if (c->gameObject().GetComponent<RingShield>()) ringObj = &c->gameObject();
  }
  if (!ringObj) {
    ringObj = root.scene().CreateObject("RingShield", &root);
    ringObj->AddComponent<RingShield>();
  }
  auto* ring = ringObj->GetComponent<RingShield>();
  for (size_t i = 0; i < ring->orbs.size(); ++i) {
    // Orb i stands i quarter turns round the circle at the ring's reach, so orb 2 is at minus the
    // reach on x.
    const float a = 1.5708f * static_cast<float>(i);
    GameObject* orb = root.scene().CreateObject("Orb" + std::to_string(i), ringObj);
    orb->transform().SetLocalPosition({std::cos(a) * PlayerController::kRingReach, 0.f, std::sin(a) * PlayerController::kRingReach});
    ring->orbs[i].Reset(kit::Particles(*orb, "Orb", Color::Bytes(120, 255, 200), 40.f, false));
  }
  LineRenderer* circle = kit::Line(*ringObj, "Circle", Color::Bytes(120, 255, 200, 200), 0.2f);
  circle->loop = true;
  std::vector<Vec3> points;
  constexpr int kSegments = 32;
  for (int k = 0; k < kSegments; ++k) {
    const float a = 6.2831853f * static_cast<float>(k) / kSegments;
    // The 32 points are 11.25 degrees apart and lie 0.1 above the lower end of the character,
    // which keeps the line off the ground.
    points.push_back({std::cos(a) * PlayerController::kRingReach, -kCharacterHeight / 2.f + 0.1f,
                      std::sin(a) * PlayerController::kRingReach});
  }
  // The points are offsets from the character, so the line must use local space to move along with
  // it.
  circle->useWorldSpace = false;
  circle->SetPositions(points);
  circle->gameObject().SetActive(false);
  ring->circleLine.Reset(circle);
}

// The mark over a seen target: the character's last child.
void AddTargetMark(GameObject& root) {
  // Call this after the other functions that add children, or a later child takes the last place.
  GameObject* mark = kit::Mesh(root.scene(), "TargetMark", PrimitiveType::Sphere, Color::Bytes(255, 60, 60),
                               {0.f, kCharacterHeight / 2.f + 0.9f, 0.f}, Vec3(0.35f), &root);
  mark->GetComponent<MeshRenderer>()->material().EnableKeyword("_EMISSION");
  mark->AddComponent<CustomTarget>();
  mark->SetActive(false);
}

void AddMarker(GameObject& root) {
  auto* bar = root.AddComponent<HUDBar>();
  bar->HudInfo.m_Target.Reset(&root);
  bar->HudInfo.Offset = {0.f, kCharacterHeight / 2.f + 0.6f, 0.f};
  bar->HudInfo.m_Icon = {"marker/target", {32.f, 32.f}};
  bar->HudInfo.Arrow.ArrowIcon = {"marker/arrow", {32.f, 32.f}};
}

void DecoratePlayer(GameObject& root) {
  auto* pc = root.GetComponent<PlayerController>();
  auto* master = AddCarrierParts<WeaponMaster>(root, nullptr, true);
  master->playerController.Reset(pc);
  if (pc) AddSounds(root, *pc);
  AddRingParts(root);
  AddMarker(root);
  AddTargetMark(root);
}

void DecorateAI(GameObject& root) {
  auto* ai = root.GetComponent<AIController>();
  // Picked before AddCarrierParts appends children, so index 0 is still one from the base
  // template.
  Transform* look = root.transform().childCount() > 0 ? root.transform().GetChild(0) : nullptr;
  auto* master = AddCarrierParts<AIWeaponMaster>(root, look, false);
  master->aiController.Reset(ai);
  if (ai) AddSounds(root, *ai);
  AddMarker(root);
  AddTargetMark(root);
}

void DecorateBall(GameObject& root) {
  auto* ball = root.GetComponent<BallID>();
  if (!ball) return;
  ParticleSystem* wave = kit::Particles(root, "BallShockwave", kShockColor, 0.f, false);
  wave->main.loop = false;
  wave->emission.bursts = {{0.f, 120}};
  wave->main.startSpeed = 18.f;
  wave->shape.shape = ParticleShape::Sphere;
  ball->shockwave.Reset(wave);
  ParticleSystem* reverse = kit::Particles(root, "ReverseWave", kInvertColor, 40.f, false);
  reverse->shape.shape = ParticleShape::Sphere;
  reverse->shape.radius = BallID::kReverseMagnetRadius / 5.f;
  reverse->main.startSpeed = 8.f;
  ball->reverseWave.Reset(reverse);
  ball->ballShockwaveSound.Reset(OwnSound(root, "BallShockwave"));
  // Looped, unlike the two one-shot sounds beside it, so it goes on until it is stopped.
  ball->reverseMagnetSound.Reset(OwnSound(root, "ReverseMagnet", 0.7f, true));
  ball->ballPortalTriggerSound.Reset(OwnSound(root, "PortalTrigger"));
  auto* bar = root.AddComponent<HUDBar>();
  bar->HudInfo.m_Target.Reset(&root);
  bar->HudInfo.Offset = {0.f, kBallRadius + 0.8f, 0.f};
  bar->HudInfo.m_Text = "Ball";
  bar->HudInfo.m_Icon = {"marker/target", {32.f, 32.f}};
  bar->HudInfo.Arrow.ArrowIcon = {"marker/arrow", {32.f, 32.f}};
  AddTargetMark(root);
}

// Runs the template registered under `name`, then `more`.
void Extend(App& app, const std::string& name, TemplateBuilder more) {
  const TemplateBuilder* found = app.FindTemplate(name);
  // Copied before registering, because found points to the app's own builder and the new one takes
  // the same name. The lambda keeps its copy by value, since it runs after this function has
  // returned.
  TemplateBuilder base = found ? *found : TemplateBuilder{};
  app.RegisterTemplate(name, [base, more](GameObject& root) {
    // The base goes first, as the decorators look up components and children it made. A name that
    // was not registered leaves base empty, and then just the weapon parts are added.
    if (base) base(root);
    more(root);
  });
}

}  // namespace

// The Player, AI and Ball templates have to be registered before this runs; otherwise Extend finds
// no base to build on. Calling it twice would add the weapon parts twice, as each call wraps the
// builder left by the last.
void RegisterWeapons(App& app) {
  RegisterWeaponCalls(app.Service<net::NetClient>().rpcs());
  Extend(app, "Player", DecoratePlayer);
  Extend(app, "AI", DecorateAI);
  Extend(app, "Ball", DecorateBall);
  app.RegisterTemplate("Punch", [](GameObject& r) { BuildHoming(r, Weapons::Punch, kPunchColor, true, "Impact"); });
  app.RegisterTemplate("Kick", [](GameObject& r) { BuildHoming(r, Weapons::Kick, kKickColor, true, "Impact"); });
  app.RegisterTemplate("FreezePlayer",
                       [](GameObject& r) { BuildHoming(r, Weapons::FreezePlayer, kFrostColor, false, "Freeze"); });
  app.RegisterTemplate("FreezeBall", [](GameObject& r) { BuildHoming(r, Weapons::FreezeBall, kFrostColor, false, "Freeze"); });
  app.RegisterTemplate("Invert",
                       [](GameObject& r) { BuildHoming(r, Weapons::InvertControls, kInvertColor, false, "Impact"); });
  // The shot and the portal are separate templates, BallPortalShot and BallPortal, yet both carry
  // the weapon value BallPortal.
  app.RegisterTemplate("BallPortalShot", BuildBallPortalShot);
  app.RegisterTemplate("WallBlock", BuildWallShot);
  app.RegisterTemplate("PlayerPortal", [](GameObject& r) { BuildPortal(r, Weapons::PlayerPortal); });
  app.RegisterTemplate("BallPortal", [](GameObject& r) { BuildPortal(r, Weapons::BallPortal); });
  app.RegisterTemplate("SpringTrap", BuildSpringTrap);
  app.RegisterTemplate("SwapMark", [](GameObject& r) { BuildMark(r, Color::Bytes(90, 255, 160)); });
  app.RegisterTemplate("SwapTargetMark", [](GameObject& r) { BuildMark(r, Color::Bytes(255, 90, 160)); });
  app.RegisterTemplate("BlindWave", [](GameObject& r) { BuildRing(r, kBlindColor, 60.f, 1.0f, ""); });
  app.RegisterTemplate("ShockwaveRing",
                       [](GameObject& r) { BuildRing(r, kShockColor, WeaponCarrier::kShockwaveRadius * 2.f, 0.5f, ""); });
}

}  // namespace zv::game
