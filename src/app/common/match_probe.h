#pragma once
// What a player sees of a match, read for walk-throughs: where the own character and the
// camera are, which way the camera looks, and the weapon buttons on the panel's slots.
#include <optional>
#include <string>

#include "platform/core/math.h"

namespace zv {
class App;
namespace ui {
class Button;
}
}  // namespace zv

namespace zv::client {

struct MatchSight {
  Vec3 character{0.f};
  Vec3 camera{0.f};
  Vec3 cameraForward{0.f, 0.f, 1.f};
};

// Empty outside a match or before the own character is there.
std::optional<MatchSight> LookAtMatch(App& app);
// The shown weapon button on slot `slot` (0..3) of the weapon panel, or null.
ui::Button* SlotButton(App& app, int slot);
// The key its cap names ("7", "Num 4"), empty when it shows none.
std::string SlotKey(App& app, int slot);

}  // namespace zv::client
