#pragma once
#include <cstdint>

namespace zv::game {

// The currency an ad reward or a balance change is about.
enum class RewardType : std::int32_t { XP = 0, Diamonds = 1 };

}  // namespace zv::game
