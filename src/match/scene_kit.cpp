/*
 * Builds ready-made scene objects for the match: coloured shapes, stadium blocks, positioned
 * sounds, lines, particle effects and interface pieces. Sound and Rect work on an object handed
 * in; the other builders create a new one under the given parent. What comes back is the object or
 * its main component, so the caller can go on adjusting it. StadiumBlock draws itself through
 * Mesh, and Panel and Label take their placement from Rect.
 */
#include "match/scene_kit.h"

#include "match/field/game_scene_layout.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/physics/collider.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace zv::game::kit {

namespace {
// A character's length and a stride: what happens this close is heard at full level.
constexpr float kSoundFullDistance = 3.f;
}  // namespace

GameObject* Mesh(Scene& s, const std::string& name, PrimitiveType type, const Color& color, const Vec3& pos,
                 const Vec3& scale, GameObject* parent) {
  GameObject* go = s.CreateObject(name, parent);
  go->transform().SetLocalPosition(pos);
  go->transform().SetLocalScale(scale);
  go->AddComponent<MeshRenderer>(type, MakeMaterial(color));
  return go;
}

// The block's own object stays unscaled: size goes to the collider, and only the drawn child
// carries it as a scale. Scaling the block itself as well would apply the size twice to that
// child, so 10 wide would be drawn 100 wide.
GameObject* StadiumBlock(Scene& s, const std::string& name, const Vec3& center, const Vec3& size, const Color& color,
                         bool visible, GameObject* parent) {
  GameObject* go = s.CreateObject(name, parent);
  go->SetTag("Stadium");
  go->SetLayer(layout::kLayerStadium);
  go->transform().SetLocalPosition(center);
  go->AddComponent<BoxCollider>()->SetSize(size);
  if (visible) {
    GameObject* look = Mesh(s, name + "Look", PrimitiveType::Box, color, vec3::zero, size, go);
    look->SetTag("Stadium");
  }
  return go;
}

// Nothing is heard until the caller plays the source. An unknown clip name leaves the clip null,
// and Play then does nothing. With volume 0.8, a listener 6 units away gets 0.8 * 3 / 6 = 0.4,
// since the source is fully positioned.
AudioSource* Sound(GameObject& on, const std::string& clip, float volume, bool loop) {
  auto* src = on.AddComponent<AudioSource>();
  src->clip = on.app().Service<AudioClips>().Find(clip);
  src->volume = volume;
  src->loop = loop;
  src->spatialBlend = 1.f;
  src->minDistance = kSoundFullDistance;
  return src;
}

LineRenderer* Line(GameObject& parentObj, const std::string& name, const Color& color, float width) {
  GameObject* go = parentObj.scene().CreateObject(name, &parentObj);
  auto* line = go->AddComponent<LineRenderer>();
  line->SetColor(color);
  line->SetWidth(width);
  // The line starts hidden; the caller has to activate its object, not just the component, to show
  // it.
  go->SetActive(false);
  return line;
}

ParticleSystem* Particles(GameObject& parentObj, const std::string& name, const Color& color, float rate,
                          bool playOnAwake) {
  GameObject* go = parentObj.scene().CreateObject(name, &parentObj);
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->main.startColor = color;
  ps->main.playOnAwake = playOnAwake;
  // At a constant speed a particle covers 0.8 * 2 = 1.6 units before it dies, and a rate of 10
  // keeps about 8 alive.
  ps->main.startLifetime = 0.8f;
  ps->main.startSpeed = 2.f;
  ps->emission.rateOverTime = rate;
  ps->material->SetBlendMode(BlendMode::Additive);
  return ps;
}

ui::RectTransform* Rect(GameObject& obj, Vec2 anchor, Vec2 position, Vec2 size) {
  auto* rt = obj.GetComponent<ui::RectTransform>();
  // An existing transform is reused, so calling Rect again on the same object moves it.
  if (!rt) rt = obj.AddComponent<ui::RectTransform>();
  rt->Place(anchor, position, size);
  return rt;
}

GameObject* Panel(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size,
                  const ui::Color& color) {
  GameObject* go = s.CreateObject(name, parent);
  go->SetLayer(layout::kLayerUI);
  Rect(*go, anchor, position, size);
  go->AddComponent<ui::Image>()->color = color;
  return go;
}

ui::Text* Label(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size,
                const std::string& text, float fontSize, ui::TextAnchor align, const ui::Color& color) {
  GameObject* go = s.CreateObject(name, parent);
  go->SetLayer(layout::kLayerUI);
  Rect(*go, anchor, position, size);
  auto* label = go->AddComponent<ui::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->alignment = align;
  label->color = color;
  return label;
}

}  // namespace zv::game::kit
