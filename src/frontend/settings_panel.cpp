#include "frontend/settings_panel.h"

#include "platform/audio/audio.h"
#include "platform/core/app.h"
#include "platform/device/device.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/text.h"

namespace zv::game {

namespace {
constexpr const char* kQualityNames[] = {"Low", "Medium", "High"};
constexpr int kFpsSteps[] = {30, 45, 60};
constexpr double kFpsCheckDelay = 1.0;
constexpr double kFpsCheckRate = 1.0;

void SetText(Ref<ui::Text>& label, const std::string& text) {
  if (ui::Text* t = label.get()) t->text = text;
}
}  // namespace

std::string QualityName(int quality) { return quality >= 0 && quality <= 2 ? kQualityNames[quality] : std::string(); }

std::string FpsName(int value) {
  for (int i = 0; i < 3; ++i) {
    if (kFpsSteps[i] == value) return kQualityNames[i];  // the FPS names are Low, Medium, High too
  }
  return {};
}

void SettingsPanel::Start() {
  LoadSettings();
  InvokeRepeating("UpdateFPS", kFpsCheckDelay, kFpsCheckRate, [this] { UpdateFPS(); });
}

void SettingsPanel::LoadSettings() {
  auto& prefs = app().Service<PreferencesStore>();
  const int sound = prefs.GetInt("Sound", kDefaultSound);
  if (sound == 1 || sound == 0) ApplySound(sound == 1);  // another stored value changes nothing
  qualityStatus = prefs.GetInt("Quality", kDefaultQuality);
  ApplyQuality();
  fps = prefs.GetInt("FPS", kDefaultFps);
  ApplyFps();
}

void SettingsPanel::UpdateFPS() {
  Device& device = app().Service<Device>();
  if (device.targetFrameRate() != fps) device.SetTargetFrameRate(fps);
}

void SettingsPanel::ApplySound(bool on) {
  isSoundOn = on;
  app().Service<Audio>().SetPaused(!on);
  SetText(soundStatusText, on ? "On" : "Off");
}

void SettingsPanel::ApplyQuality() {
  app().Service<Device>().SetQualityLevel(qualityStatus);
  SetText(qualityStatusText, QualityName(qualityStatus));
}

void SettingsPanel::ApplyFps() {
  app().Service<Device>().SetTargetFrameRate(fps);
  SetText(fpsStatusText, FpsName(fps));
}

void SettingsPanel::ChangeSoundStatus() {
  BeforeChange();
  ApplySound(!isSoundOn);
  auto& prefs = app().Service<PreferencesStore>();
  prefs.SetInt("Sound", isSoundOn ? 1 : 0);
  prefs.Save();
}

void SettingsPanel::ChangeQualityStatus(bool isNext) {
  BeforeChange();
  qualityStatus = ((qualityStatus + (isNext ? 1 : -1)) % 3 + 3) % 3;
  ApplyQuality();
  auto& prefs = app().Service<PreferencesStore>();
  prefs.SetInt("Quality", qualityStatus);
  prefs.Save();
}

void SettingsPanel::ChangeFPS(bool isNext) {
  BeforeChange();
  int step = 2;
  for (int i = 0; i < 3; ++i) {
    if (kFpsSteps[i] == fps) step = i;
  }
  step = ((step + (isNext ? 1 : -1)) % 3 + 3) % 3;
  fps = kFpsSteps[step];
  ApplyFps();
  auto& prefs = app().Service<PreferencesStore>();
  prefs.SetInt("FPS", fps);
  prefs.Save();
}

}  // namespace zv::game
