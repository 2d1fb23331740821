/*
 * Keeps colours, floats and vectors in separate maps by property name, beside a keyword set, a
 * texture name and a blend mode. The setters here write and then call Touch, so a reader can
 * compare version() with a remembered number instead of comparing properties. The getters look up
 * with find, so asking for a missing name yields a default and adds no entry.
 */
#include "platform/render/material.h"

namespace zv {

Material::Material(std::string shader, std::string name) : shader_(std::move(shader)), name_(std::move(name)) {
  colors_["_Color"] = Color::White();
  colors_["_EmissionColor"] = Color::Black();
  // Filled in only at construction; SetShader changes the shader name and leaves the property maps
  // as they are.
  if (shader_ == "Skybox") {
    colors_["_Tint"] = Color::Gray(0.5f);
    floats_["_Exposure"] = 1.f;
  }
}

void Material::SetShader(std::string shader) {
  shader_ = std::move(shader);
  Touch();
}

void Material::SetColor(const std::string& property, const Color& c) {
  colors_[property] = c;
  Touch();
}

Color Material::GetColor(const std::string& property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color::Clear() : it->second;
}

void Material::SetFloat(const std::string& property, float v) {
  floats_[property] = v;
  Touch();
}

float Material::GetFloat(const std::string& property, float fallback) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? fallback : it->second;
}

void Material::SetVector(const std::string& property, const Vec4& v) {
  vectors_[property] = v;
  Touch();
}

Vec4 Material::GetVector(const std::string& property) const {
  auto it = vectors_.find(property);
  return it == vectors_.end() ? Vec4(0.f) : it->second;
}

bool Material::HasProperty(const std::string& property) const {
  return colors_.count(property) || floats_.count(property) || vectors_.count(property);
}

void Material::EnableKeyword(const std::string& keyword) {
  // insert().second is true only for a keyword not yet in the set, so enabling it twice bumps the
  // version once.
  if (keywords_.insert(keyword).second) Touch();
}

void Material::DisableKeyword(const std::string& keyword) {
  if (keywords_.erase(keyword)) Touch();
}

void Material::SetMainTexture(std::string name) {
  mainTexture_ = std::move(name);
  Touch();
}

void Material::SetBlendMode(BlendMode m) {
  blend_ = m;
  Touch();
}

}  // namespace zv
