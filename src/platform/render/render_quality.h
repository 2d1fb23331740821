#pragma once
// What each quality level (Low, Medium, High) switches on in the renderer. Plain data, so
// that the choice can be read and tested without a window.
#include <algorithm>
#include <array>

namespace zv {

struct RenderQuality {
  int segments = 24;       // around round shapes
  int shadowMapSize = 0;   // texels a side of the sun's shadow map; 0: no shadows
  int shadowTaps = 1;      // filtered depth comparisons per pixel
  int msaaSamples = 0;     // multisample anti-aliasing; 0: off
  bool specular = true;    // highlights and rim light
  bool postAntialias = false;  // edges smoothed on the finished frame (FXAA)
};

// Chosen for software GL at 1280 x 720, where every pixel's shading is paid on the CPU:
// 4x multisampling doubles a frame's cost, so High smooths edges with FXAA on the pixels
// of what has edges; one filtered shadow read (a 2 x 2 comparison) on a 5 cm grid keeps
// shadow edges soft. bench/client/render_fps.sh measures what each level holds.
inline constexpr std::array<RenderQuality, 3> kRenderQualities = {{
    {12, 0, 1, 0, false, false},
    {18, 1024, 1, 0, true, true},
    {24, 1536, 1, 0, true, true},
}};

inline const RenderQuality& RenderQualityFor(int level) {
  return kRenderQualities[static_cast<size_t>(std::clamp(level, 0, static_cast<int>(kRenderQualities.size()) - 1))];
}

}  // namespace zv
