#pragma once
// Builders of the menu screens on the 1920 x 1080 canvas. Positions are given from the
// parent's top left corner to the widget's top left corner (y downwards), as on screen.
#include <string>

#include "frontend/field_marks.h"
#include "platform/core/scene.h"
#include "platform/ui/color.h"
#include "platform/ui/text.h"

namespace zv::ui {
class Button;
class Image;
class InputField;
class Slider;
}  // namespace zv::ui

namespace zv::game::menu {

// The menu's palette: deep blue panels, the two team colours for actions.
inline const ui::Color kBackground = ui::Color::Bytes(12, 18, 38);
inline const ui::Color kCard = ui::Color::Bytes(24, 34, 66, 240);
inline const ui::Color kField = ui::Color::Bytes(236, 240, 250);
inline const ui::Color kFieldText = ui::Color::Bytes(20, 24, 40);
inline const ui::Color kHint = ui::Color::Bytes(120, 128, 150);
inline const ui::Color kBlue = ui::Color::Bytes(40, 207, 255);
inline const ui::Color kOrange = ui::Color::Bytes(250, 159, 32);
inline const ui::Color kWarning = ui::Color::Bytes(255, 214, 120);
inline const ui::Color kShade = ui::Color::Bytes(0, 0, 0, 210);
inline const ui::Color kDisabled = ui::Color::Bytes(70, 78, 100);

// Text sizes that stay readable in a 1280 x 720 window (two thirds of the canvas).
inline constexpr float kTitleSize = 64.f;
inline constexpr float kHeadingSize = 44.f;
inline constexpr float kBodySize = 34.f;
inline constexpr float kSmallSize = 28.f;

GameObject* Node(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size);
// A node that fills its parent.
GameObject* Stretched(Scene& s, const std::string& name, GameObject* parent, const ui::Color& color);
GameObject* Panel(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                  const ui::Color& color);
ui::Text* Label(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                const std::string& text, float fontSize = kBodySize,
                ui::TextAnchor align = ui::TextAnchor::MiddleLeft, const ui::Color& color = ui::Color::White());
ui::Button* Button(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                   const std::string& text, const ui::Color& color, float fontSize = kBodySize);
// A white entry box with its label and a grey placeholder.
ui::InputField* Input(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                      const std::string& placeholder);
// Three marks right of a field: valid (green), invalid (red), checking (yellow); all hidden.
ValidationMarks Marks(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft);
// A bar with a fill that follows the value.
ui::Slider* Bar(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                const ui::Color& fill);
// A non-interactable, dimmed button: a place on the navigation for a screen built later.
void Dim(ui::Button* button);

}  // namespace zv::game::menu
