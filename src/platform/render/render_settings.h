#pragma once
// The look of a scene: fog, ambient light, the sun and the sky. One per scene, reached
// as scene.System<RenderSettings>().
#include <memory>

#include "platform/core/scene.h"
#include "platform/render/material.h"

namespace zv {

enum class FogMode { Linear, Exponential, ExponentialSquared };

class RenderSettings : public SceneSystem {
 public:
  explicit RenderSettings(Scene&);

  bool fog = false;
  Color fogColor = Color::Gray(0.5f);
  FogMode fogMode = FogMode::Exponential;
  float fogDensity = 0.01f;
  float fogStartDistance = 0.f;
  float fogEndDistance = 300.f;

  Color ambientLight = Color::Bytes(54, 58, 66);
  // Direction the sunlight travels (world space) and its colour.
  Vec3 sunDirection = Normalized(Vec3{-0.4f, -1.f, 0.3f});
  Color sunColor = Color::Bytes(255, 244, 214);
  float sunIntensity = 1.f;

  // The sky: a gradient the client shades with "_Tint" and "_Exposure".
  MaterialPtr skybox;

  // How much of the fog colour covers a point `distance` away (0 none, 1 all).
  float FogFactor(float distance) const;
  // Sky colour multiplier: tint x 2 x exposure, so the default grey tint at exposure 1 is neutral.
  Color SkyMultiplier() const;
};

}  // namespace zv
