#include "content/art/art.h"
#include "platform/core/scene.h"
#include "platform/core/transform.h"
#include "platform/render/mesh_renderer.h"

namespace zv::art {

namespace {
const std::array<CharacterStyle, kCharacterCount> kStyles = {{
    {BodyShape::Round, Color::Bytes(236, 92, 92), Color::Bytes(255, 221, 87)},
    {BodyShape::Tall, Color::Bytes(92, 200, 120), Color::Bytes(40, 80, 50)},
    {BodyShape::Boxy, Color::Bytes(120, 130, 240), Color::Bytes(230, 230, 250)},
    {BodyShape::Pointy, Color::Bytes(250, 170, 60), Color::Bytes(120, 60, 20)},
    {BodyShape::Round, Color::Bytes(190, 110, 230), Color::Bytes(255, 160, 220)},
    {BodyShape::Tall, Color::Bytes(70, 190, 200), Color::Bytes(250, 250, 250)},
    {BodyShape::Boxy, Color::Bytes(160, 160, 160), Color::Bytes(240, 80, 60)},
    {BodyShape::Pointy, Color::Bytes(245, 235, 120), Color::Bytes(60, 120, 230)},
    {BodyShape::Round, Color::Bytes(60, 60, 70), Color::Bytes(80, 255, 200)},
    {BodyShape::Tall, Color::Bytes(255, 120, 170), Color::Bytes(255, 255, 255)},
    {BodyShape::Boxy, Color::Bytes(130, 90, 60), Color::Bytes(250, 200, 120)},
    {BodyShape::Pointy, Color::Bytes(240, 240, 250), Color::Bytes(255, 90, 90)},
}};

MeshRenderer* Part(GameObject& parent, const char* name, PrimitiveType type, MaterialPtr mat, Vec3 pos, Vec3 scale,
                   Quat rot = kIdentity) {
  GameObject* go = parent.scene().CreateObject(name, &parent);
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalScale(scale);
  go->transform().SetLocalRotation(rot);
  return go->AddComponent<MeshRenderer>(type, std::move(mat));
}
}  // namespace

const CharacterStyle& StyleOf(int i) { return kStyles[static_cast<size_t>(((i % kCharacterCount) + kCharacterCount) % kCharacterCount)]; }

CharacterLook BuildCharacterLook(GameObject& root, int characterIndex, const Color& teamColor) {
  const CharacterStyle& st = StyleOf(characterIndex);
  CharacterLook look{MakeMaterial(st.body), MakeMaterial(st.accent), MakeMaterial(teamColor)};
  auto white = MakeMaterial(Color::White());
  auto pupil = MakeMaterial(Color::Bytes(20, 20, 30));
  GameObject* model = root.scene().CreateObject("Model", &root);
  float headY = 0.45f;
  switch (st.shape) {
    case BodyShape::Round:
      Part(*model, "Body", PrimitiveType::Sphere, look.body, {0, -0.2f, 0}, {1.2f, 1.2f, 1.2f});
      Part(*model, "Head", PrimitiveType::Sphere, look.body, {0, 0.5f, 0}, {0.8f, 0.8f, 0.8f});
      Part(*model, "EarL", PrimitiveType::Sphere, look.accent, {-0.3f, 0.85f, 0}, {0.25f, 0.25f, 0.25f});
      Part(*model, "EarR", PrimitiveType::Sphere, look.accent, {0.3f, 0.85f, 0}, {0.25f, 0.25f, 0.25f});
      headY = 0.5f;
      break;
    case BodyShape::Tall:
      Part(*model, "Body", PrimitiveType::Capsule, look.body, {0, -0.1f, 0}, {0.8f, 0.8f, 0.8f});
      Part(*model, "Head", PrimitiveType::Sphere, look.body, {0, 0.55f, 0}, {0.7f, 0.7f, 0.7f});
      Part(*model, "Antenna", PrimitiveType::Cylinder, look.accent, {0, 0.95f, 0}, {0.06f, 0.15f, 0.06f});
      Part(*model, "AntennaTip", PrimitiveType::Sphere, look.accent, {0, 1.12f, 0}, {0.16f, 0.16f, 0.16f});
      headY = 0.55f;
      break;
    case BodyShape::Boxy:
      Part(*model, "Body", PrimitiveType::Box, look.body, {0, -0.25f, 0}, {1.0f, 1.0f, 0.8f});
      Part(*model, "Head", PrimitiveType::Box, look.body, {0, 0.5f, 0}, {0.75f, 0.6f, 0.7f});
      Part(*model, "Visor", PrimitiveType::Box, look.accent, {0, 0.52f, 0.33f}, {0.6f, 0.2f, 0.08f});
      headY = 0.5f;
      break;
    case BodyShape::Pointy:
      Part(*model, "Body", PrimitiveType::Cone, look.body, {0, -0.9f, 0}, {1.2f, 1.3f, 1.2f});
      Part(*model, "Head", PrimitiveType::Sphere, look.body, {0, 0.5f, 0}, {0.7f, 0.7f, 0.7f});
      Part(*model, "Hat", PrimitiveType::Cone, look.accent, {0, 0.75f, 0}, {0.55f, 0.5f, 0.55f});
      headY = 0.45f;
      break;
  }
  // eyes look along +z
  for (float side : {-1.f, 1.f}) {
    Part(*model, side < 0 ? "EyeL" : "EyeR", PrimitiveType::Sphere, white, {0.14f * side, headY + 0.05f, 0.3f}, Vec3(0.2f));
    Part(*model, side < 0 ? "PupilL" : "PupilR", PrimitiveType::Sphere, pupil, {0.14f * side, headY + 0.05f, 0.39f}, Vec3(0.09f));
  }
  Part(*model, "TeamBand", PrimitiveType::Cylinder, look.teamBand, {0, -0.05f, 0}, {1.02f, 0.05f, 1.02f});
  Part(*model, "FootL", PrimitiveType::Sphere, look.accent, {-0.22f, -0.82f, 0.1f}, {0.3f, 0.18f, 0.4f});
  Part(*model, "FootR", PrimitiveType::Sphere, look.accent, {0.22f, -0.82f, 0.1f}, {0.3f, 0.18f, 0.4f});
  return look;
}

BallLook BuildBallLook(GameObject& root, float radius) {
  BallLook look;
  look.body = MakeMaterial(Color::Bytes(235, 238, 245));
  GameObject* body = root.scene().CreateObject("BallBody", &root);
  body->transform().SetLocalScale(Vec3(radius * 2.f));
  body->AddComponent<MeshRenderer>(PrimitiveType::Sphere, look.body);
  // a dark seam band so spin reads
  auto seam = MakeMaterial(Color::Bytes(50, 56, 70));
  GameObject* band = root.scene().CreateObject("Seam", &root);
  band->transform().SetLocalScale({radius * 2.02f, radius * 0.12f, radius * 2.02f});
  band->AddComponent<MeshRenderer>(PrimitiveType::Cylinder, seam);
  for (int i = 0; i < kBallLightCount; ++i) {
    auto m = MakeMaterial(Color::Bytes(70, 90, 110));
    m->SetColor("_EmissionColor", Color{0.3f, 0.95f, 1.4f, 1.f});
    look.lights[static_cast<size_t>(i)] = m;
    float a = glm::radians(60.f * i);
    GameObject* light = root.scene().CreateObject("Light" + std::to_string(i), &root);
    light->transform().SetLocalPosition(Vec3{std::sin(a), 0.f, std::cos(a)} * radius);
    light->transform().SetLocalScale(Vec3(radius * 0.38f));
    light->AddComponent<MeshRenderer>(PrimitiveType::Sphere, m);
  }
  return look;
}

void BuildGoalpostLook(GameObject& root, const Color& teamColor, float width, float height, float depth) {
  auto frame = MakeMaterial(teamColor);
  auto white = MakeMaterial(Color::Bytes(245, 245, 245));
  auto net = MakeMaterial(Color{teamColor.r, teamColor.g, teamColor.b, 0.28f});
  net->SetBlendMode(BlendMode::Transparent);
  float post = 0.35f;
  float hw = width * 0.5f;
  for (float side : {-1.f, 1.f}) {
    Part(root, "Post", PrimitiveType::Cylinder, white, {side * hw, height * 0.5f, 0}, {post, height * 0.5f, post});
    Part(root, "BackPost", PrimitiveType::Cylinder, frame, {side * hw, height * 0.5f, -depth}, {post * 0.7f, height * 0.5f, post * 0.7f});
    Part(root, "SideNet", PrimitiveType::Box, net, {side * hw, height * 0.5f, -depth * 0.5f}, {0.05f, height, depth});
  }
  Part(root, "Crossbar", PrimitiveType::Cylinder, white, {0, height, 0}, {post, hw, post}, Euler(0, 0, 90));
  Part(root, "BackBar", PrimitiveType::Cylinder, frame, {0, height, -depth}, {post * 0.7f, hw, post * 0.7f}, Euler(0, 0, 90));
  Part(root, "BackNet", PrimitiveType::Box, net, {0, height * 0.5f, -depth}, {width, height, 0.05f});
  Part(root, "TopNet", PrimitiveType::Box, net, {0, height, -depth * 0.5f}, {width, 0.05f, depth});
  Part(root, "Mouth", PrimitiveType::Box, frame, {0, 0.02f, -depth * 0.5f}, {width, 0.04f, depth});
}

}  // namespace zv::art
