#pragma once
#include "platform/core/app.h"

namespace zv::client {

inline constexpr const char* kRenderTestScene = "RenderTest";
// The test scene with 400 more meshes and eight more characters, for the frame-rate benchmark.
inline constexpr const char* kRenderBenchScene = "RenderBench";
inline constexpr int kRenderBenchExtraMeshes = 400;
// The same with the grayscale post effect switched on.
inline constexpr const char* kRenderTestGrayScene = "RenderTestGray";

// A floor, each primitive kind, characters, the ball, goalposts, lines, particles, fog
// and the touch controls: what the client can draw, in one view.
void BuildRenderTestScene(Scene& scene);
// Registers "RenderTest" and the pictures and sounds the client makes in code.
void RegisterClientContent(App& app);

}  // namespace zv::client
