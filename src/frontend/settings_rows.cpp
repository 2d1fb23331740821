#include "frontend/settings_rows.h"

#include "frontend/menu_kit.h"
#include "frontend/settings_panel.h"
#include "platform/ui/button.h"

namespace zv::game {

namespace {
constexpr float kRowHeight = kSettingsRowHeight;
constexpr float kArrowWidth = 90.f;
constexpr float kValueWidth = 260.f;
}  // namespace

void BuildSettingsRows(Scene& s, GameObject* parent, Vec2 topLeft, float width, Vec2 step, SettingsPanel& panel) {
  struct Row {
    const char* name;
    const char* caption;
    Ref<ui::Text>* label;
  };
  const Row rows[] = {{"Sound", "Sound", &panel.soundStatusText},
                      {"Quality", "Quality", &panel.qualityStatusText},
                      {"FPS", "Frame rate", &panel.fpsStatusText}};
  Vec2 at = topLeft;
  for (const Row& r : rows) {
    GameObject* row = menu::Node(s, std::string(r.name) + "Row", parent, at, {width, kRowHeight});
    menu::Label(s, "Caption", row, {0.f, 0.f}, {width - 2 * kArrowWidth - kValueWidth, kRowHeight}, r.caption,
                menu::kBodySize);
    const float right = width - 2 * kArrowWidth - kValueWidth;
    ui::Button* prev = menu::Button(s, "Previous", row, {right, 0.f}, {kArrowWidth, kRowHeight}, "<", menu::kBlue);
    r.label->Reset(menu::Label(s, "Value", row, {right + kArrowWidth, 0.f}, {kValueWidth, kRowHeight}, "", menu::kBodySize,
                               ui::TextAnchor::MiddleCenter));
    ui::Button* next = menu::Button(s, "Next", row, {right + kArrowWidth + kValueWidth, 0.f}, {kArrowWidth, kRowHeight},
                                    ">", menu::kBlue);
    const std::string name = r.name;
    auto change = [&panel, name](bool isNext) {
      if (name == "Sound") {
        panel.ChangeSoundStatus();
      } else if (name == "Quality") {
        panel.ChangeQualityStatus(isNext);
      } else {
        panel.ChangeFPS(isNext);
      }
    };
    prev->onClick.AddListener([change] { change(false); });
    next->onClick.AddListener([change] { change(true); });
    at += step;
  }
}

}  // namespace zv::game
