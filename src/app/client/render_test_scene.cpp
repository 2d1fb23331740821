/*
 * Builds scenes in code that put many kinds of drawing side by side: fog, lit shapes, characters,
 * lines, particles and a camera. One function fills the basic scene, and the bench and gray scenes
 * call it first and then add to the result. Registration puts the pictures and clips into the
 * app's services and stores the builders by name, so a scene is built only when it is loaded.
 */
#include "app/client/render_test_scene.h"

#include "app/client/showcase_scenes.h"

#include "content/art/art.h"
#include "content/audio/game_clips.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/input/orbit_camera.h"
#include "platform/input/touch_controls.h"
#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/render/post_effect.h"
#include "platform/render/render_settings.h"

namespace zv::client {

namespace {
// The two team colours, as the game draws them.
const Color kRed = Color::Bytes(250, 159, 32);
const Color kBlue = Color::Bytes(40, 207, 255);

GameObject* Prim(Scene& s, const char* name, PrimitiveType t, const Color& c, Vec3 pos, Vec3 scale) {
  GameObject* go = s.CreateObject(name);
  go->transform().SetPosition(pos);
  go->transform().SetLocalScale(scale);
  go->AddComponent<MeshRenderer>(t, MakeMaterial(c));
  return go;
}
}  // namespace

void BuildRenderTestScene(Scene& scene) {
  // Linear fog runs from 25 to 90 units, so something 57.5 units away is half fogged.
  auto& rs = scene.System<RenderSettings>();
  rs.fog = true;
  rs.fogMode = FogMode::Linear;
  rs.fogStartDistance = 25.f;
  rs.fogEndDistance = 90.f;
  rs.fogColor = Color::Bytes(190, 210, 230);
  rs.ambientLight = Color::Bytes(200, 205, 215);

  GameObject* floor = Prim(scene, "Floor", PrimitiveType::Plane, Color::White(), {0, 0, 0}, {40, 1, 60});
  floor->GetComponent<MeshRenderer>()->material().SetMainTexture("pitch");

  const PrimitiveType kinds[] = {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule,
                                 PrimitiveType::Cylinder, PrimitiveType::Cone};
  const Color colors[] = {Color::Bytes(230, 80, 70), Color::Bytes(250, 200, 60), Color::Bytes(90, 200, 110),
                          Color::Bytes(80, 140, 240), Color::Bytes(190, 100, 220)};
  for (int i = 0; i < 5; ++i) {
    // The five shapes stand in a row at x = -8, -4, 0, 4 and 8.
    GameObject* go = Prim(scene, PrimitiveName(kinds[i]), kinds[i], colors[i], {-8.f + 4.f * i, 1.f, 10.f}, Vec3(1.6f));
    // The sphere is the glowing sample; it gets both the emission colour and the keyword that goes
    // with it.
    if (i == 1) {
      auto& m = go->GetComponent<MeshRenderer>()->material();
      m.SetColor("_EmissionColor", Color{0.6f, 0.4f, 0.f, 1.f});
      m.EnableKeyword("_EMISSION");
    }
    if (i == 3) {
      auto* anim = go->AddComponent<Animation>();
      // The keys hold whole positions, so they repeat the cylinder's own place, x = -8 + 4 * 3 = 4
      // and z = 10, and change only the height. Moving the shape in the row means changing them
      // too. The last key equals the first, so the loop has no jump.
      anim->AddClip({"Bob", 2.f, WrapMode::Loop,
                     {{"", TrackProperty::LocalPosition, {{0.f, {4.f, 1.f, 10.f}}, {1.f, {4.f, 2.5f, 10.f}}, {2.f, {4.f, 1.f, 10.f}}}}}});
      anim->Play("Bob");
    }
  }

  // The characters stand at x = -4.5, -1.5, 1.5 and 4.5 with look numbers 0, 3, 6 and 9. Even ones
  // are blue and odd ones red.
  for (int i = 0; i < 4; ++i) {
    GameObject* ch = scene.CreateObject("Character" + std::to_string(i));
    ch->transform().SetPosition({-4.5f + 3.f * i, 0.9f, 3.f});
    art::BuildCharacterLook(*ch, i * 3, i % 2 ? kRed : kBlue);
  }

  GameObject* ball = scene.CreateObject("Ball");
  ball->transform().SetPosition({0, 1.f, 6.f});
  auto look = art::BuildBallLook(*ball, 0.8f);
  // Lights only every second one, so glowing and dark lights can be compared on the same ball.
  for (int i = 0; i < art::kBallLightCount; i += 2) look.lights[static_cast<size_t>(i)]->EnableKeyword("_EMISSION");

  GameObject* goal = scene.CreateObject("Goalpost");
  goal->transform().SetPosition({0, 0, -12.f});
  goal->transform().SetRotation(Euler(0, 0, 0));
  art::BuildGoalpostLook(*goal, kRed, 10.f, 4.f, 3.f);

  GameObject* line = scene.CreateObject("ProjectionLine");
  auto* lr = line->AddComponent<LineRenderer>();
  // Runs from the ball's centre straight down. The lower end stops at 0.02, because at exactly 0
  // it would lie in the floor and flicker.
  lr->SetPositions({ball->transform().position(), {0, 0.02f, 6.f}});
  lr->SetWidth(0.12f);
  lr->SetColor(Color::Bytes(255, 255, 255, 200));
  GameObject* beam = scene.CreateObject("Beam");
  auto* lb = beam->AddComponent<LineRenderer>();
  // The beam starts at the left, bends above the first character and ends at the ball's position.
  // It narrows and fades along the way, which shows width and colour changing over several points.
  lb->SetPositions({{-9.f, 0.5f, 4.f}, {-4.5f, 2.5f, 3.f}, {0.f, 1.f, 6.f}});
  lb->startWidth = 0.25f;
  lb->endWidth = 0.05f;
  lb->startColor = kBlue;
  lb->endColor = Color::Bytes(255, 255, 255, 80);

  GameObject* fx = scene.CreateObject("Sparks");
  fx->transform().SetPosition({6.f, 0.2f, 5.f});
  auto* ps = fx->AddComponent<ParticleSystem>();
  ps->main.startColor = Color::Bytes(255, 180, 60, 230);
  ps->main.startSpeed = 3.f;
  ps->main.startLifetime = 1.5f;
  ps->main.startSize = 0.35f;
  ps->main.gravityModifier = 0.3f;
  // At 60 particles a second living 1.5 s each, about 90 are alive once the effect has settled.
  // The ground fog below settles at about 12 * 4 = 48 larger, slower ones.
  ps->emission.rateOverTime = 60.f;
  ps->material->SetBlendMode(BlendMode::Additive);
  GameObject* fog = scene.CreateObject("GroundFog");
  fog->transform().SetPosition({-7.f, 0.3f, 7.f});
  auto* fogPs = fog->AddComponent<ParticleSystem>();
  fogPs->shape.shape = ParticleShape::Box;
  fogPs->shape.boxSize = {6.f, 0.2f, 4.f};
  fogPs->main.startColor = Color::Bytes(255, 255, 255, 90);
  fogPs->main.startSize = 2.5f;
  fogPs->main.startSpeed = 0.2f;
  fogPs->main.startLifetime = 4.f;
  fogPs->emission.rateOverTime = 12.f;

  // The gray scene looks this object up by its name, so a rename has to be made there too.
  GameObject* camObj = scene.CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  auto* cam = camObj->AddComponent<Camera>();
  cam->fieldOfView = 60.f;
  auto* rig = camObj->AddComponent<OrbitCamera>();
  GameObject* focus = scene.CreateObject("CameraFocus");
  focus->transform().SetPosition({0, 0.5f, 6.f});
  rig->SetTarget(focus);
  rig->SetAngles(200.f, 24.f);
  rig->distance = 15.f;
  // Comes after the target, angles and distance, so that it works from their final values.
  rig->Snap();

  GameObject* ambience = scene.CreateObject("Ambience");
  auto* crowd = ambience->AddComponent<AudioSource>();
  crowd->clip = scene.app().Service<AudioClips>().Find("Crowd");
  crowd->loop = true;
  crowd->volume = 0.4f;
  crowd->Play();

  scene.CreateObject("TouchControls")->AddComponent<TouchControls>();
}

void RegisterClientContent(App& app) {
  art::RegisterPictures(app.Service<TextureLibrary>());
  RegisterSynthClips(app.Service<AudioClips>());
  // The checks let this function be called again on the same app without registering a scene
  // twice, and they keep a scene already registered under the same name.
  if (!app.HasScene(kRenderTestScene)) app.RegisterScene(kRenderTestScene, BuildRenderTestScene);
  RegisterShowcaseScenes(app);
  if (!app.HasScene(kRenderBenchScene)) {
    app.RegisterScene(kRenderBenchScene, [](Scene& scene) {
      BuildRenderTestScene(scene);
      // a crowd of shapes around the pitch, as many as a full stadium shows
      const PrimitiveType kinds[] = {PrimitiveType::Box, PrimitiveType::Sphere, PrimitiveType::Capsule, PrimitiveType::Cylinder};
      for (int i = 0; i < kRenderBenchExtraMeshes; ++i) {
        // Fills a grid of 20 columns, x from -18 to 18, row by row from z = -28. Shape 25 is in
        // column 5 of row 1, at about x = -8.5 and z = -25.1. Row 19 reaches z = 28, so more than
        // 400 shapes would run past that edge.
        float x = -18.f + 36.f * static_cast<float>(i % 20) / 19.f, z = -28.f + 56.f * static_cast<float>(i / 20) / 19.f;
        // The multipliers spread the colours without random numbers, so each build looks the same.
        // The remainder keeps every channel between 60 and 249; shape 3 gets 171, 83 and 99.
        Prim(scene, "Filler", kinds[i % 4], Color::Bytes(60 + (i * 37) % 190, 60 + (i * 71) % 190, 60 + (i * 13) % 190),
             {x, 0.5f, z}, Vec3(0.6f));
      }
      for (int i = 0; i < 8; ++i) {
        GameObject* ch = scene.CreateObject("Player" + std::to_string(i));
        // Eight more characters stand in a line from x = -10 to 11, behind the first four as seen
        // along z.
        ch->transform().SetPosition({-10.f + 3.f * i, 0.9f, -4.f});
        art::BuildCharacterLook(*ch, i, i % 2 ? kRed : kBlue);
      }
    });
  }
  if (!app.HasScene(kRenderTestGrayScene)) {
    app.RegisterScene(kRenderTestGrayScene, [](Scene& scene) {
      BuildRenderTestScene(scene);
      // The camera exists only once the basic scene is built, so the order matters. The result of
      // Find is used unchecked and relies on the camera's exact name.
      scene.Find("Main Camera")->AddComponent<PostEffect>();
    });
  }
}

}  // namespace zv::client
