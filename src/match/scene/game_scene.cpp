// The match scene: stadium, goalposts, spawn points, camera rig, controller and HUD.
#include "match/scene/game_scene.h"

#include <string>

#include "content/art/art.h"
#include "frontend/cosmetics/performance_counter.h"
#include "frontend/loading_screen.h"
#include "frontend/cosmetics/pointer_feedback.h"
#include "frontend/ui_manager.h"
#include "frontend/weather/weather_manager.h"
#include "match/field/game_scene_layout.h"
#include "match/game_controller.h"
#include "match/ball_keeper.h"
#include "match/leaver_bots.h"
#include "match/goalpost.h"
#include "match/hud_manager.h"
#include "match/match_timer.h"
#include "match/scene_kit.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/input/orbit_camera.h"
#include "platform/input/touch_controls.h"
#include "platform/net/network_view.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/post_effect.h"
#include "platform/render/render_settings.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "progression/score_manager.h"
#include "weapons/ai_weapon_master.h"
#include "weapons/weapon_level_manager.h"
#include "weapons/weapon_master.h"
#include "rooms/lobby/chat_manager.h"

namespace zv::game {

using namespace layout;

namespace {

// Light enough that the goals' posts and nets stand out against the walls behind them.
const Color kWallColor = Color::Bytes(112, 128, 165);
// A band in the defending team's colour along each end wall, over its goal, so either
// end reads as blue's or red's from anywhere on the pitch.
constexpr float kBannerHeight = 2.5f;
constexpr float kBannerBottom = kGoalHeight + 2.f;
// Walls and banners give off a little of their own colour: a wall facing away from the
// sun would otherwise sit almost black behind its goal.
constexpr float kWallGlow = 0.22f;
constexpr float kBannerGlow = 0.45f;

void Glow(GameObject* block, float amount) {
  MeshRenderer* mr = block ? block->GetComponentInChildren<MeshRenderer>() : nullptr;
  if (!mr) return;
  Material& m = mr->material();
  const Color c = m.color();
  m.SetColor("_EmissionColor", Color{c.r * amount, c.g * amount, c.b * amount, 1.f});
  m.EnableKeyword("_EMISSION");
}
const Color kRed = Color::Bytes(250, 159, 32);
const Color kBlue = Color::Bytes(40, 207, 255);
// Scene view ids of the two goalposts (room-wide, fixed before the scene starts).
constexpr int32_t kBlueGoalViewId = 1;
constexpr int32_t kRedGoalViewId = 2;
// Ground fog: slow, wide, low puffs over the whole pitch, thin enough to read through;
// flattened sprites, so the fog lies low and costs a third of round ones in fill.
constexpr float kGroundFogRate = 60.f;
constexpr float kGroundFogSize = 11.f;
constexpr float kGroundFogHeight = 0.4f;
constexpr float kGroundFogLife = 7.f;
// Night insects: small, bright, drifting over the stands' side of the pitch.
constexpr float kFireFlyRate = 40.f;

// Stands of seats rise outwards from the top of each wall, so the stadium shows depth
// above its walls; seen only, no colliders (the glass ceiling keeps play inside).
constexpr int kStandTiers = 6;
constexpr float kTierRise = 2.6f;
constexpr float kTierDepth = 3.2f;
const Color kSeatLight = Color::Bytes(150, 160, 190);
const Color kSeatDark = Color::Bytes(96, 104, 134);
// Pillars along the long walls, one every this many metres, give the walls relief.
constexpr float kPillarSpacing = 25.f;
const Color kPillarColor = Color::Bytes(84, 96, 128);

void BuildStands(Scene& s, GameObject* root) {
  const float h = kWallHeight, t = kWallThickness;
  GameObject* stands = s.CreateObject("Stands", root);
  for (int i = 0; i < kStandTiers; ++i) {
    const float y = h + kTierRise * (static_cast<float>(i) + 0.5f);
    const float out = t + kTierDepth * (static_cast<float>(i) + 0.5f);
    const float lengthX = 2 * (kHalfWidth + out) + kTierDepth, lengthZ = 2 * (kHalfLength + out) + kTierDepth;
    const Color seat = i % 2 == 0 ? kSeatLight : kSeatDark;
    for (float side : {-1.f, 1.f}) {
      kit::Mesh(s, "StandSide", PrimitiveType::Box, seat, {side * (kHalfWidth + out), y, 0.f}, {kTierDepth, kTierRise, lengthZ}, stands);
      // the end stands wear the colour of the goal below them
      const Color end = LerpColor(seat, side > 0 ? kBlue : kRed, i % 2 == 0 ? 0.35f : 0.2f);
      kit::Mesh(s, "StandEnd", PrimitiveType::Box, end, {0.f, y, side * (kHalfLength + out)}, {lengthX, kTierRise, kTierDepth}, stands);
    }
  }
  for (float z = -kHalfLength + kPillarSpacing; z < kHalfLength - 1.f; z += kPillarSpacing) {
    for (float side : {-1.f, 1.f}) {
      kit::Mesh(s, "Pillar", PrimitiveType::Box, kPillarColor, {side * (kHalfWidth - 0.4f), h / 2, z}, {0.8f, h, 1.6f}, stands);
    }
  }
}

// The sky, the light and the music of the room's weather; the pitch is the material it tints.
void BuildWeather(Scene& s, const MaterialPtr& pitch) {
  GameObject* root = s.CreateObject("Weather");
  ParticleSystem* fog = kit::Particles(*root, "GroundFog", Color::Bytes(255, 255, 255, 32), kGroundFogRate, true);
  fog->shape.shape = ParticleShape::Box;
  fog->shape.boxSize = {2 * kHalfWidth, 0.5f, 2 * kHalfLength};
  fog->transform().SetLocalPosition({0.f, 1.f, 0.f});
  fog->main.startSize = kGroundFogSize;
  fog->heightScale = kGroundFogHeight;
  fog->main.startLifetime = kGroundFogLife;
  fog->main.startSpeed = 0.3f;
  fog->main.maxParticles = 600;
  fog->material->SetBlendMode(BlendMode::Transparent);
  fog->endAlpha = 0.f;
  ParticleSystem* flies = kit::Particles(*root, "FireFlies", Color::Bytes(214, 255, 120), kFireFlyRate, true);
  flies->shape.shape = ParticleShape::Box;
  flies->shape.boxSize = {2 * kHalfWidth, 6.f, 2 * kHalfLength};
  flies->transform().SetLocalPosition({0.f, 4.f, 0.f});
  flies->main.startSize = 0.25f;
  flies->main.startLifetime = 4.f;
  flies->main.startSpeed = 0.6f;
  flies->gameObject().SetActive(false);
  // the scene's components wake once it is built, so the fields are in place by then
  auto* weather = root->AddComponent<WeatherManager>();
  weather->groundFog.Reset(fog);
  weather->fireFlies.Reset(flies);
  weather->otherMats.push_back(pitch);
}

// Returns the pitch's material.
MaterialPtr BuildStadium(Scene& s) {
  GameObject* root = s.CreateObject("Stadium");
  GameObject* floor = kit::StadiumBlock(s, "Floor", {0.f, -0.5f, 0.f}, {2 * kHalfWidth, 1.f, 2 * kHalfLength},
                                        Color::White(), false, root);
  GameObject* pitch = kit::Mesh(s, "Pitch", PrimitiveType::Plane, Color::White(), {0.f, 0.51f, 0.f},
                                {2 * kHalfWidth, 1.f, 2 * kHalfLength}, floor);
  pitch->GetComponent<MeshRenderer>()->SetSharedMaterial(art::MakePitchMaterial());
  const float h = kWallHeight, t = kWallThickness;
  Glow(kit::StadiumBlock(s, "WallLeft", {-kHalfWidth - t / 2, h / 2, 0.f}, {t, h, 2 * kHalfLength + 2 * t}, kWallColor, true, root),
       kWallGlow);
  Glow(kit::StadiumBlock(s, "WallRight", {kHalfWidth + t / 2, h / 2, 0.f}, {t, h, 2 * kHalfLength + 2 * t}, kWallColor, true, root),
       kWallGlow);
  Glow(kit::StadiumBlock(s, "WallBlue", {0.f, h / 2, kHalfLength + t / 2}, {2 * kHalfWidth, h, t}, kWallColor, true, root), kWallGlow);
  Glow(kit::StadiumBlock(s, "WallRed", {0.f, h / 2, -kHalfLength - t / 2}, {2 * kHalfWidth, h, t}, kWallColor, true, root), kWallGlow);
  for (float side : {1.f, -1.f}) {
    Glow(kit::Mesh(s, side > 0 ? "BannerBlue" : "BannerRed", PrimitiveType::Box, side > 0 ? kBlue : kRed,
                   {0.f, kBannerBottom + kBannerHeight / 2, side * (kHalfLength - 0.1f)}, {2 * kHalfWidth, kBannerHeight, 0.2f}, root),
         kBannerGlow);
  }
  BuildStands(s, root);
  // The ceiling is glass: solid, not drawn, so the sky shows.
  kit::StadiumBlock(s, "Ceiling", {0.f, kCeilingHeight + t / 2, 0.f}, {2 * kHalfWidth, t, 2 * kHalfLength},
                    kWallColor, false, root);
  return pitch->GetComponent<MeshRenderer>()->sharedMaterial();
}

// A goalpost whose mouth faces the centre; `side` is +1 for blue's (+z), -1 for red's.
Goalpost* BuildGoalpost(Scene& s, Team team, float side) {
  const Color color = team == Team::Blue ? kBlue : kRed;
  GameObject* root = s.CreateObject(team == Team::Blue ? "BlueGoalpost" : "RedGoalpost");
  root->SetLayer(kLayerGoal);
  root->transform().SetPosition({0.f, 0.f, side * (kGoalMouthZ + kGoalDepth / 2)});
  root->transform().SetRotation(LookRotation({0.f, 0.f, -side}));
  auto* view = root->AddComponent<net::NetworkView>();
  view->SetSceneViewID(team == Team::Blue ? kBlueGoalViewId : kRedGoalViewId);

  GameObject* look = s.CreateObject("Frame", root);
  look->transform().SetLocalPosition({0.f, 0.f, kGoalDepth / 2});
  art::BuildGoalpostLook(*look, color, kGoalWidth, kGoalHeight, kGoalDepth);
  // Solid frame: side panels, roof and back, so a ball inside stays inside.
  const float w = kGoalWidth, gh = kGoalHeight, d = kGoalDepth;
  kit::StadiumBlock(s, "SideL", {-w / 2 - 0.25f, gh / 2, 0.f}, {0.5f, gh, d}, color, false, root);
  kit::StadiumBlock(s, "SideR", {w / 2 + 0.25f, gh / 2, 0.f}, {0.5f, gh, d}, color, false, root);
  kit::StadiumBlock(s, "Roof", {0.f, gh + 0.25f, 0.f}, {w + 1.f, 0.5f, d}, color, false, root);

  auto* goalpost = root->AddComponent<Goalpost>();
  goalpost->team = team;
  auto* volume = root->AddComponent<BoxCollider>();
  volume->SetSize({w, gh, d});
  volume->SetCenter({0.f, gh / 2, 0.f});
  volume->SetIsTrigger(true);
  goalpost->collider.Reset(volume);
  goalpost->explosionPosition = {0.f, 1.f, side * (kGoalMouthZ - kBlastOffset)};
  goalpost->vacuumRadius = kVacuumRadius;
  goalpost->vacuumForce = kVacuumForce;
  goalpost->vacuumParticle.Reset(kit::Particles(*root, "VacuumParticle", color, 40.f, false));
  goalpost->vacuumLine.Reset(kit::Line(*root, "VacuumLine", color, 0.3f));
  goalpost->blockSound.Reset(kit::Sound(*root, "Block"));

  GameObject* shieldRoot = s.CreateObject("BlockShield", root);
  shieldRoot->SetTag("Stadium");
  shieldRoot->transform().SetLocalPosition({0.f, gh / 2, d / 2});
  auto* block = shieldRoot->AddComponent<BoxCollider>();
  block->SetSize({w, gh, 0.5f});
  block->SetEnabled(false);
  goalpost->blockCollider.Reset(block);
  auto* field = shieldRoot->AddComponent<Forcefield_Mobile>();
  GameObject* shield = kit::Mesh(s, "Shield", PrimitiveType::Box, color.WithAlpha(0.35f), vec3::zero, {w, gh, 0.2f}, shieldRoot);
  shield->GetComponent<MeshRenderer>()->material().SetBlendMode(BlendMode::Transparent);
  field->mat = shield->GetComponent<MeshRenderer>()->sharedMaterial();
  shield->SetActive(false);
  field->shield.Reset(shield);
  field->blockSound.Reset(goalpost->blockSound.get());
  goalpost->energyShield.Reset(field);
  return goalpost;
}

GameObject* BuildCameraRig(Scene& s) {
  GameObject* rig = s.CreateObject("CameraRig");
  rig->SetTag("MainCamera");
  auto* cam = rig->AddComponent<Camera>();
  cam->fieldOfView = 60.f;
  cam->farClipPlane = 600.f;
  auto* orbit = rig->AddComponent<OrbitCamera>();
  orbit->distance = 10.f;
  orbit->height = 2.f;
  // Off until the player is blinded.
  rig->AddComponent<PostEffect>()->SetEnabled(false);
  // Ears at the camera until the local character is there to follow.
  rig->AddComponent<AudioListener>();
  return rig;
}

}  // namespace

void BuildMatchLighting(Scene& s) {
  auto& rs = s.System<RenderSettings>();
  rs.fog = true;
  rs.fogMode = FogMode::Linear;
  rs.fogStartDistance = 120.f;
  rs.fogEndDistance = 420.f;
  rs.fogColor = Color::Bytes(180, 205, 230);
  rs.ambientLight = Color::Bytes(190, 195, 205);
}

namespace {

// The match core knows nothing of weapons: it tells the scene when characters spawn and
// when the match ends, and the weapons are hooked in here.
void ConnectWeapons(GameController& gc) {
  gc.onLocalPlayerSpawned = [&gc](GameObject& character) {
    auto* master = character.GetComponent<WeaponMaster>();
    if (!master) return;
    if (auto* manager = WeaponManager::instance()) manager->weaponMaster.Reset(master);
    if (GameObject* rig = gc.cam.get()) master->postProcessingBehaviour.Reset(rig->GetComponentInChildren<PostEffect>(true));
  };
  gc.onBotSpawned = [](GameObject& bot, int aiIndex) {
    if (auto* weapons = bot.GetComponent<AIWeaponMaster>()) weapons->InitWeaponData(aiIndex);
  };
  gc.onMatchEnd = [&gc] {
    for (AIWeaponMaster* bot : gc.scene().FindObjectsOfType<AIWeaponMaster>(true)) bot->StopAll();
  };
}

// Above the HUD's canvas and its panels.
constexpr int kLoadingCanvasOrder = 100;

}  // namespace

void BuildGameScene(Scene& s) {
  BuildMatchLighting(s);
  BuildWeather(s, BuildStadium(s));
  Goalpost* blue = BuildGoalpost(s, Team::Blue, +1.f);
  Goalpost* red = BuildGoalpost(s, Team::Red, -1.f);
  GameObject* rig = BuildCameraRig(s);

  GameObject* controllerObj = s.CreateObject("GameController");
  auto* gc = controllerObj->AddComponent<GameController>();
  controllerObj->AddComponent<LeaverBots>();
  controllerObj->AddComponent<HUDManager>();
  controllerObj->AddComponent<WeaponManager>();
  controllerObj->AddComponent<WeaponLevelManager>();
  controllerObj->AddComponent<ScoreManager>();
  controllerObj->AddComponent<UIManager>();
  controllerObj->AddComponent<PerformanceCounter>();
  controllerObj->AddComponent<BallKeeper>();
  gc->cam.Reset(rig);
  gc->ballSpawnPoint = kBallSpawn;
  for (size_t i = 0; i < kSpawnPositions.size(); ++i) {
    const Vec3 p = kSpawnPositions[i];
    gc->playerSpawnPoints[i] = {p, LookRotation(Vec3(0.f, p.y, 0.f) - p)};
    gc->lookAngles[i] = {i % 2 == 0 ? kBlueYaw : kRedYaw, kSpawnTilt};
  }
  gc->teleportSpawnPoints = kTeleportPoints;
  gc->goalPosts = {blue->transform().position(), red->transform().position()};
  for (int i = 0; i < 12; ++i) {
    ScoreManager* sm = controllerObj->GetComponent<ScoreManager>();
    sm->charSprites[static_cast<size_t>(i)] = {"portrait/" + std::to_string(i), {128.f, 128.f}};
  }
  BuildMatchHud(s, *gc);
  ConnectWeapons(*gc);
  if (GameObject* hud = s.Find("HUD")) {
    BuildChatPanel(*hud, *s.CreateObject("ChatManager")->AddComponent<ChatManager>());
    // Chat is play, like the weapon panel: under the pause panel and what lies over it.
    if (GameObject* pause = gc->pausePanel.get()) {
      for (const char* name : {"ChatButton", "ChatPanel"}) {
        if (Transform* t = hud->transform().Find(name)) t->SetSiblingIndex(pause->transform().GetSiblingIndex());
      }
    }
    AddButtonScales(*hud);
    // Chat belongs to play: at the end its button would stand over the results' figures.
    for (const char* name : {"ChatButton", "ChatPanel"}) {
      if (Transform* t = hud->transform().Find(name)) gc->hud.emplace_back(&t->gameObject());
    }
  }
  // Over the HUD and every panel of the match: the way back to the menu shows a tip too.
  GameObject* loading = s.CreateObject("LoadingCanvas");
  loading->AddComponent<ui::Canvas>()->sortingOrder = kLoadingCanvasOrder;
  loading->AddComponent<ui::RectTransform>()->StretchToParent();
  BuildLoadingScreen(s, *loading);
}

}  // namespace zv::game
