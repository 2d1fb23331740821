#pragma once
// The three device settings (sound, quality, frame rate) as both the menu's settings
// and the match's pause panel offer them: read and applied at scene start, every change
// applied and stored at once, and the frame-rate target kept in force every second.
#include <string>

#include "common/graphics_levels.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace zv::ui {
class Text;
}

namespace zv::game {

inline constexpr int kDefaultSound = 1;
inline constexpr int kDefaultQuality = static_cast<int>(Quality::Low);
inline constexpr int kDefaultFps = static_cast<int>(FPS::High);

std::string QualityName(int quality);
// The FPS member's name of a frame rate ("High" for 60); empty for other values.
std::string FpsName(int fps);

class SettingsPanel : public Component {
 public:
  bool isSoundOn = true;
  Ref<ui::Text> soundStatusText;
  int qualityStatus = kDefaultQuality;
  Ref<ui::Text> qualityStatusText;
  int fps = kDefaultFps;
  Ref<ui::Text> fpsStatusText;

  void LoadSettings();
  void UpdateFPS();
  void ChangeSoundStatus();
  void ChangeQualityStatus(bool isNext);
  void ChangeFPS(bool isNext);

 protected:
  void Start() override;
  // Runs before each of the three changes (the pause panel plays its selector sound).
  virtual void BeforeChange() {}

 private:
  void ApplySound(bool on);
  void ApplyQuality();
  void ApplyFps();
};

}  // namespace zv::game
