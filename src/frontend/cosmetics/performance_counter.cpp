#include "frontend/cosmetics/performance_counter.h"

#include <cstdio>

#include "platform/core/app.h"
#include "platform/render/screen.h"
#include "platform/ui/immediate_gui.h"

namespace zv::game {

namespace {
// Weight of the newest frame in the smoothed frame time.
constexpr float kSmoothing = 0.1f;
}  // namespace

std::string PerformanceCounter::Text() const {
  // before the first frame there is no rate to show
  const float fps = deltaTime > 0.f ? 1.f / deltaTime : 0.f;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", deltaTime * 1000.f, fps);
  return buf;
}

void PerformanceCounter::Update() { deltaTime += (app().time().unscaledDeltaTime() - deltaTime) * kSmoothing; }

void PerformanceCounter::Start() {
  scene().System<ui::ImmediateGui>().Register(*this, [this](ui::ImmediateGui& gui) {
    const Screen& screen = app().Service<Screen>();
    const int w = screen.width(), h = screen.height();
    ui::LabelStyle style;
    style.fontSize = static_cast<float>(h * 2 / 50);
    style.color = ui::Color{0.f, 1.f, 1.f, 1.f};
    style.alignment = ui::TextAnchor::UpperLeft;
    style.wrap = false;
    style.richText = false;
    gui.Label({0.f, 0.f, static_cast<float>(w), static_cast<float>(h * 2 / 100)}, Text(), style);
  });
}

}  // namespace zv::game
