#pragma once
#include "platform/core/app.h"

namespace zv {

// The drawing surface of an app in pixels. The client writes the window size every
// frame; headless runs keep the default.
class Screen : public AppService {
 public:
  // Headless runs use the interface's reference canvas size.
  static constexpr int kDefaultWidth = 1920;
  static constexpr int kDefaultHeight = 1080;

  explicit Screen(App&) {}
  int width() const { return width_; }
  int height() const { return height_; }
  void SetSize(int w, int h) {
    width_ = w > 0 ? w : 1;
    height_ = h > 0 ? h : 1;
  }

 private:
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
};

}  // namespace zv
