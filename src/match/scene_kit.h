#pragma once
// Small builders the match scene and its templates share.
#include <string>

#include "platform/core/scene.h"
#include "platform/render/color.h"
#include "platform/render/mesh_geometry.h"
#include "platform/ui/color.h"
#include "platform/ui/text.h"

namespace zv {
class AudioSource;
class BoxCollider;
class LineRenderer;
class ParticleSystem;
namespace ui {
class Image;
class RectTransform;
}  // namespace ui
}  // namespace zv

namespace zv::game::kit {

GameObject* Mesh(Scene& s, const std::string& name, PrimitiveType type, const Color& color, const Vec3& pos,
                 const Vec3& scale, GameObject* parent = nullptr);
// A solid box tagged "Stadium" on the stadium layer, drawn or not.
GameObject* StadiumBlock(Scene& s, const std::string& name, const Vec3& center, const Vec3& size,
                         const Color& color, bool visible = true, GameObject* parent = nullptr);
AudioSource* Sound(GameObject& on, const std::string& clip, float volume = 1.f, bool loop = false);
LineRenderer* Line(GameObject& parentObj, const std::string& name, const Color& color, float width);
ParticleSystem* Particles(GameObject& parentObj, const std::string& name, const Color& color, float rate,
                          bool playOnAwake);

// Interface pieces on the 1920 x 1080 canvas; anchor and pivot are the same point.
ui::RectTransform* Rect(GameObject& obj, Vec2 anchor, Vec2 position, Vec2 size);
GameObject* Panel(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size,
                  const ui::Color& color);
ui::Text* Label(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 position, Vec2 size,
                const std::string& text, float fontSize, ui::TextAnchor align = ui::TextAnchor::MiddleCenter,
                const ui::Color& color = ui::Color::White());

}  // namespace zv::game::kit
