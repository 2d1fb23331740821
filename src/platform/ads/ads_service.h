#pragma once
// The device's video ads. Desktop builds have no ad network, so this is a local stand-in
// that behaves like one: a full-screen video with a countdown that can be skipped, the
// completed and skipped notifications, and a clear failure when no ad is to be had.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/core/ref.h"

namespace zv {

class GameObject;
namespace ui {
class Button;
class Text;
}  // namespace ui

enum class AdKind { Rewarded, Interstitial };

struct AdsSettings {
  bool available = true;      // false: every request fails, as with no network fill
  double videoSeconds = 5.0;  // a short video: long enough to read, short enough to wait out
};

class AdsService : public AppService {
 public:
  static constexpr int kOverlayOrder = 1000;  // above every scene's canvases

  explicit AdsService(App& app);
  ~AdsService() override;

  void Initialize() { initialized_ = true; }
  bool initialized() const { return initialized_; }
  void Configure(AdsSettings settings) { settings_ = settings; }

  // Starts a video; false, with the failure notified, when none can be shown.
  bool Show(AdKind kind);
  // The person closes the video: a rewarded one before its end counts as skipped.
  void Close();
  bool showing() const { return showing_; }
  double secondsLeft() const;

  // Notifications; each returns an id for Unsubscribe.
  int OnRewardedCompleted(std::function<void()> f) { return Add(Event::RewardedCompleted, std::move(f)); }
  int OnRewardedSkipped(std::function<void()> f) { return Add(Event::RewardedSkipped, std::move(f)); }
  int OnInterstitialCompleted(std::function<void()> f) { return Add(Event::InterstitialCompleted, std::move(f)); }
  int OnFailed(std::function<void(const std::string&)> f);
  void Unsubscribe(int id);

  // Advances the video (the overlay calls it every frame).
  void Step(double dt);

 private:
  enum class Event { RewardedCompleted, RewardedSkipped, InterstitialCompleted, Failed };
  struct Listener {
    int id;
    Event event;
    std::function<void()> plain;
    std::function<void(const std::string&)> failed;
  };
  int Add(Event e, std::function<void()> f);
  void Notify(Event e, const std::string& why = {});
  void BuildOverlay();
  void Finish(bool watchedToTheEnd);
  void Refresh();

  App& app_;
  AdsSettings settings_;
  bool initialized_ = false;
  bool showing_ = false;
  AdKind kind_ = AdKind::Interstitial;
  double elapsed_ = 0;
  std::vector<Listener> listeners_;
  int lastId_ = 0;
  Ref<GameObject> overlay_;
  Ref<ui::Text> countdown_;
  Ref<ui::Text> closeLabel_;
};

}  // namespace zv
