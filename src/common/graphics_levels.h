#pragma once
// The settings screen's quality and frame-rate choices.
#include <cstdint>

namespace zv::game {

enum class Quality : std::int32_t { Low = 0, Medium = 1, High = 2 };

// The value is the target frame rate itself.
enum class FPS : std::int32_t { Low = 30, Medium = 45, High = 60 };

}  // namespace zv::game
