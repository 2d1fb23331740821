#pragma once
// A surface description with named properties, as effect code writes them
// ("_Color", "_EmissionColor", "_Amount", "_Tint", "_Exposure", "_Pos_3", ...) and shader
// keywords ("_EMISSION"). The client's shaders read what they understand; the rest is
// kept so game code and tests can read back what was written.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/render/color.h"

namespace zv {

enum class BlendMode { Opaque, Transparent, Additive };

class Material {
 public:
  // Shaders the client knows: "Standard" (lit), "Unlit", "Skybox", "Dissolve" (reads
  // "_Amount"), "Cutout" (reads "_cutoff"), "Particle" (unlit, additive-friendly).
  explicit Material(std::string shader = "Standard", std::string name = {});

  const std::string& shader() const { return shader_; }
  void SetShader(std::string shader);
  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }

  // "_Color", white unless set.
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& c) { SetColor("_Color", c); }

  void SetColor(const std::string& property, const Color& c);
  // Clear (0,0,0,0) for a colour never set, like the float and vector getters' zero.
  Color GetColor(const std::string& property) const;
  void SetFloat(const std::string& property, float v);
  float GetFloat(const std::string& property, float fallback = 0.f) const;
  void SetInt(const std::string& property, int v) { SetFloat(property, static_cast<float>(v)); }
  int GetInt(const std::string& property) const { return static_cast<int>(GetFloat(property)); }
  void SetVector(const std::string& property, const Vec4& v);
  Vec4 GetVector(const std::string& property) const;
  bool HasProperty(const std::string& property) const;
  bool HasFloat(const std::string& property) const { return floats_.count(property) != 0; }

  void EnableKeyword(const std::string& keyword);
  void DisableKeyword(const std::string& keyword);
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.count(keyword) != 0; }
  const std::set<std::string>& keywords() const { return keywords_; }

  // Name of a picture in the app's TextureLibrary; empty for none.
  const std::string& mainTexture() const { return mainTexture_; }
  void SetMainTexture(std::string name);
  BlendMode blendMode() const { return blend_; }
  void SetBlendMode(BlendMode m);

  // Shown with emission: "_EMISSION" on and "_EmissionColor" added to the lit colour.
  bool emissive() const { return IsKeywordEnabled("_EMISSION"); }

  const std::map<std::string, Color>& colors() const { return colors_; }
  const std::map<std::string, float>& floats() const { return floats_; }
  const std::map<std::string, Vec4>& vectors() const { return vectors_; }

  // Bumps on every change, so a renderer can cache derived state.
  uint64_t version() const { return version_; }

  // An independent copy (what a renderer's per-object material instance is).
  std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

 private:
  void Touch() { ++version_; }
  std::string shader_;
  std::string name_;
  std::map<std::string, Color> colors_;
  std::map<std::string, float> floats_;
  std::map<std::string, Vec4> vectors_;
  std::set<std::string> keywords_;
  std::string mainTexture_;
  BlendMode blend_ = BlendMode::Opaque;
  uint64_t version_ = 1;
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr MakeMaterial(const Color& color, std::string shader = "Standard") {
  auto m = std::make_shared<Material>(std::move(shader));
  m->SetColor(color);
  return m;
}

}  // namespace zv
