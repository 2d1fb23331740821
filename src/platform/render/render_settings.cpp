/*
 * Turns the fog and sky settings into a fog share for a distance and a colour multiplier for the
 * sky.
 */
#include "platform/render/render_settings.h"

#include <algorithm>
#include <cmath>

namespace zv {

RenderSettings::RenderSettings(Scene&) : skybox(std::make_shared<Material>("Skybox", "Sky")) {}

float RenderSettings::FogFactor(float distance) const {
  if (!fog) return 0.f;
  float d = std::max(distance, 0.f);
  float visible = 1.f;
  switch (fogMode) {
    case FogMode::Linear: {
      float span = fogEndDistance - fogStartDistance;
      // From 0 to 300, a distance of 75 leaves 0.75 visible, so the fog share is 0.25. An empty or
      // reversed span becomes a hard edge at the end distance instead of a division by zero.
      visible = span <= 0.f ? (d >= fogEndDistance ? 0.f : 1.f) : (fogEndDistance - d) / span;
      break;
    }
    case FogMode::Exponential: visible = std::exp(-fogDensity * d); break;
    case FogMode::ExponentialSquared: visible = std::exp(-(fogDensity * d) * (fogDensity * d)); break;
  }
  return 1.f - std::clamp(visible, 0.f, 1.f);
}

Color RenderSettings::SkyMultiplier() const {
  if (!skybox) return Color::White();
  Color tint = skybox->GetColor("_Tint");
  float k = 2.f * skybox->GetFloat("_Exposure", 1.f);
  return {tint.r * k, tint.g * k, tint.b * k, 1.f};
}

}  // namespace zv
