#pragma once
#include "platform/ui/fill.h"
#include "platform/ui/graphic.h"
#include "platform/ui/sprite.h"

namespace zv::ui {

enum class ImageType { Simple, Filled };

// A picture (or a plain colour when it has no sprite), optionally partly filled.
class Image : public Graphic {
 public:
  Sprite sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = fill_origin::kRadialTop;
  bool fillClockwise = true;
  bool preserveAspect = false;

  float fillAmount() const { return fillAmount_; }
  void SetFillAmount(float v) { fillAmount_ = v < 0.f ? 0.f : v > 1.f ? 1.f : v; }

 private:
  float fillAmount_ = 1.f;
};

}  // namespace zv::ui
