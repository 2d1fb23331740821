/*
 * Collects draw commands from registered callbacks into one list that is rebuilt from nothing on
 * each pass. RunPass hands every live callback this object, and the callback's draw calls append
 * in call order.
 */
#include "platform/ui/immediate_gui.h"

namespace zv::ui {

void ImmediateGui::Register(Component& owner, Pass pass) { passes_.push_back({Ref<Component>(&owner), std::move(pass)}); }

void ImmediateGui::RunPass() {
  commands_.clear();
  std::erase_if(passes_, [](const Entry& e) { return !e.owner; });
  // Looping over a copy lets a callback call Register without invalidating the iteration; its new
  // entry first runs in the next pass.
  auto passes = passes_;
  for (auto& e : passes) {
    Component* c = e.owner.get();
    // Checked again here because an earlier callback in the same pass may have removed this owner.
    if (c && c->isActiveAndEnabled()) e.pass(*this);
  }
}

void ImmediateGui::DrawTexture(const Rect& r, const Sprite& sprite, const Color& tint) {
  DrawTextureRotated(r, sprite, 0.f, r.center(), tint);
}

void ImmediateGui::DrawTextureRotated(const Rect& r, const Sprite& sprite, float angle, Vec2 pivot, const Color& tint) {
  ImmediateCommand c;
  c.kind = ImmediateCommand::Kind::Texture;
  c.rect = r;
  c.sprite = sprite;
  c.color = tint;
  c.angleDegrees = angle;
  c.pivot = pivot;
  commands_.push_back(std::move(c));
}

void ImmediateGui::Label(const Rect& r, std::string text, const LabelStyle& style) {
  ImmediateCommand c;
  c.kind = ImmediateCommand::Kind::Label;
  c.rect = r;
  c.text = std::move(text);
  c.style = style;
  c.color = style.color;
  commands_.push_back(std::move(c));
}

}  // namespace zv::ui
