#include "platform/ui/draw_list.h"

#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace zv::ui {

DrawList BuildDrawList(UiSystem& ui) {
  ui.UpdateLayout();
  DrawList list;
  list.canvasSize = ui.canvasSize();
  list.scale = ui.scaleFactor();
  InputField* focused = ui.focusedField();
  for (const UiElement& e : ui.CollectElements()) {
    Color tint = e.graphic->stateTint();
    Color color = e.graphic->color * tint;
    color.a *= e.alpha;
    if (auto* img = dynamic_cast<const Image*>(e.graphic)) {
      DrawItem item;
      item.kind = DrawItem::Kind::Image;
      item.source = img;
      item.rect = e.rect;
      item.clip = e.clip;
      item.color = color;
      item.sprite = img->sprite;
      item.preserveAspect = img->preserveAspect;
      if (img->type == ImageType::Filled) {
        if (img->fillAmount() <= 0.f) continue;
        if (img->fillAmount() < 1.f) {
          item.fill = FillPolygon(img->fillMethod, img->fillOrigin, img->fillAmount(), img->fillClockwise);
        }
      }
      list.items.push_back(std::move(item));
    } else if (auto* txt = dynamic_cast<const Text*>(e.graphic)) {
      DrawItem item;
      item.kind = DrawItem::Kind::Text;
      item.source = txt;
      item.rect = e.rect;
      item.clip = e.clip;
      item.color = color;
      item.runs = txt->Runs();
      for (auto& run : item.runs) {
        run.style.color = run.style.color * tint;
        run.style.color.a *= e.alpha;
      }
      item.fontSize = txt->fontSize * e.placement.scale.y;
      item.alignment = txt->alignment;
      item.wrap = txt->wrap;
      item.lineSpacing = txt->lineSpacing;
      if (focused && focused->textComponent.get() == txt) {
        item.caret = focused->caretIndex();
        if (focused->hasSelection()) item.selectionStart = focused->selectionStartIndex();
      }
      if (item.runs.empty() && item.caret < 0) continue;
      list.items.push_back(std::move(item));
    }
  }
  return list;
}

}  // namespace zv::ui
