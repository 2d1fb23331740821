#pragma once
// The widget tree flattened into what a renderer draws, back to front, with alpha,
// tints, masks, fills, rich text and password masking already applied.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/rect.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace zv::ui {

class UiSystem;
class Graphic;

struct DrawItem {
  enum class Kind { Image, Text };
  Kind kind = Kind::Image;
  const Graphic* source = nullptr;
  Rect rect;                 // canvas units
  std::optional<Rect> clip;  // canvas units
  Color color;               // colour x state tint, alpha x canvas groups

  // Image
  Sprite sprite;
  bool preserveAspect = false;
  // The visible part as a triangle fan in the unit square; empty means the whole rectangle.
  std::vector<Vec2> fill;

  // Text (run colours carry the tint and alpha too)
  std::vector<TextRun> runs;
  float fontSize = 0.f;  // canvas units, after scaling
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.f;
  int caret = -1;  // character index of the caret of a focused field's label, -1 for none
  int selectionStart = -1;  // the selection's other end (character index), -1 for none
};

struct DrawList {
  Vec2 canvasSize{0.f};
  float scale = 1.f;  // window pixels per canvas unit
  std::vector<DrawItem> items;
};

// Runs the layout pass, then flattens the tree.
DrawList BuildDrawList(UiSystem& ui);

}  // namespace zv::ui
