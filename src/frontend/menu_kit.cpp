/*
 * Builds menu controls in code as small trees of scene objects. Node places a rectangle, Panel
 * adds an image to it, and Button, Input, Marks and Bar build on Panel, with Label for their text.
 * Positions are offsets from the parent's corner to the control's top left, so nested parts start
 * again at zero. The builders return the component or object a caller goes on to use, already
 * parented and wired to its parts.
 */
#include "frontend/menu_kit.h"

#include "frontend/cosmetics/pointer_feedback.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"

namespace zv::game::menu {

namespace {
// Room for the marks beside a field.
constexpr float kMarkSize = 40.f;
constexpr float kFieldPadding = 16.f;
// This array and the two below share one order, that of the Mark values, because ShowMark compares
// a mark's index with the enum.
const ui::Color kMarkColors[] = {ui::Color::Bytes(80, 220, 110), ui::Color::Bytes(240, 70, 70),
                                 ui::Color::Bytes(250, 210, 60)};
const char* const kMarkNames[] = {"Valid", "Invalid", "Checking"};
const char* const kMarkGlyphs[] = {"OK", "X", "..."};
}  // namespace

GameObject* Node(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size) {
  GameObject* go = s.CreateObject(name, parent);
  go->AddComponent<ui::RectTransform>()->Place({0.f, 0.f}, topLeft, size);
  return go;
}

// Has no position or size of its own: it follows the parent's rectangle.
GameObject* Stretched(Scene& s, const std::string& name, GameObject* parent, const ui::Color& color) {
  GameObject* go = s.CreateObject(name, parent);
  go->AddComponent<ui::RectTransform>()->StretchToParent();
  go->AddComponent<ui::Image>()->color = color;
  return go;
}

GameObject* Panel(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                  const ui::Color& color) {
  GameObject* go = Node(s, name, parent, topLeft, size);
  go->AddComponent<ui::Image>()->color = color;
  return go;
}

ui::Text* Label(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                const std::string& text, float fontSize, ui::TextAnchor align, const ui::Color& color) {
  auto* label = Node(s, name, parent, topLeft, size)->AddComponent<ui::Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->alignment = align;
  label->color = color;
  return label;
}

ui::Button* Button(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                   const std::string& text, const ui::Color& color, float fontSize) {
  GameObject* go = Panel(s, name, parent, topLeft, size, color);
  auto* button = go->AddComponent<ui::Button>();
  // The panel's image doubles as the button's graphic, and Dim recolours that same image.
  button->targetGraphic = go->GetComponent<ui::Image>();
  // Held, it shrinks about its centre.
  auto* rt = go->GetComponent<ui::RectTransform>();
  rt->pivot = {0.5f, 0.5f};
  // The position now refers to the centre, so half the size is added: a top left of (100, 50) with
  // size 200 by 80 gives (200, 90).
  rt->anchoredPosition = topLeft + size * 0.5f;
  // Added directly since the pivot is already centred; a later AddButtonScales over this tree
  // skips the button.
  go->AddComponent<ButtonScale>();
  ui::Text* label = Label(s, "Label", go, {0.f, 0.f}, size, text, fontSize, ui::TextAnchor::MiddleCenter,
                          ui::Color::Bytes(14, 18, 34));
  label->fontStyle = ui::font_style::kBold;
  return button;
}

ui::InputField* Input(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size,
                      const std::string& placeholder) {
  GameObject* go = Panel(s, name, parent, topLeft, size, kField);
  auto* field = go->AddComponent<ui::InputField>();
  field->targetGraphic = go->GetComponent<ui::Image>();
  // Padding comes off both sides: a field 300 wide leaves 268 for text. The typed text and the
  // hint share this box, so they line up.
  const Vec2 inner{size.x - 2 * kFieldPadding, size.y};
  ui::Text* text = Label(s, "Text", go, {kFieldPadding, 0.f}, inner, "", kBodySize, ui::TextAnchor::MiddleLeft, kFieldText);
  // Keeps the entry on a single line.
  text->wrap = false;
  ui::Text* hint = Label(s, "Placeholder", go, {kFieldPadding, 0.f}, inner, placeholder, kBodySize,
                         ui::TextAnchor::MiddleLeft, kHint);
  hint->fontStyle = ui::font_style::kItalic;
  // The field has to be given both labels; being its children does not connect them here.
  field->textComponent = text;
  field->placeholder = hint;
  field->characterLimit = 32;
  return field;
}

ValidationMarks Marks(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft) {
  ValidationMarks marks;
  for (int i = 0; i < 3; ++i) {
    // The three marks lie on the same spot, each 64 by 40, so they are meant to be shown one at a
    // time through ShowMark.
    GameObject* mark = Panel(s, name + kMarkNames[i], parent, topLeft, {kMarkSize * 1.6f, kMarkSize}, kMarkColors[i]);
    Label(s, "Glyph", mark, {0.f, 0.f}, {kMarkSize * 1.6f, kMarkSize}, kMarkGlyphs[i], kSmallSize,
          ui::TextAnchor::MiddleCenter, ui::Color::Bytes(14, 18, 34))
        ->fontStyle = ui::font_style::kBold;
    // Marks start hidden, matching Mark::None, until a caller shows one.
    mark->SetActive(false);
    marks.emplace_back(mark);
  }
  return marks;
}

ui::Slider* Bar(Scene& s, const std::string& name, GameObject* parent, Vec2 topLeft, Vec2 size, const ui::Color& fill) {
  GameObject* go = Panel(s, name, parent, topLeft, size, ui::Color::Bytes(8, 12, 26));
  auto* slider = go->AddComponent<ui::Slider>();
  // The bar displays a value and takes no input from the player.
  slider->SetInteractable(false);
  GameObject* area = s.CreateObject("FillArea", go);
  // The margin of 4 leaves the dark panel visible as a rim around the fill.
  area->AddComponent<ui::RectTransform>()->StretchToParent(4.f);
  GameObject* fillObj = s.CreateObject("Fill", area);
  auto* fillRect = fillObj->AddComponent<ui::RectTransform>();
  fillRect->StretchToParent();
  fillObj->AddComponent<ui::Image>()->color = fill;
  // The slider sizes this rectangle within FillArea to show its value, so the fill needs a parent
  // of its own inside the rim.
  slider->fillRect = fillRect;
  return slider;
}

// The button must not be null. Its earlier colour is not kept, so a caller enabling it again has
// to set the colour too.
void Dim(ui::Button* button) {
  button->SetInteractable(false);
  if (auto* img = button->gameObject().GetComponent<ui::Image>()) img->color = kDisabled;
}

}  // namespace zv::game::menu
