/*
 * Plays a pretend video ad as a full-screen overlay and tells listeners how it ended. Show either
 * refuses with a Failed notification or resets the clock and brings up the overlay, which is built
 * on first use and reused afterwards. From then on the overlay's component feeds frame time into
 * Step, which refreshes the texts or ends the video, while the button calls Close. Both ways of
 * ending meet in Finish, which hides the overlay and picks the notification.
 */
#include "platform/ads/ads_service.h"

#include <algorithm>
#include <cmath>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace zv {

namespace {

// Drives the video on the app's clock, also while a scene is loading.
class AdOverlay : public Component {
 public:
  AdsService* ads = nullptr;

 protected:
  void Update() override {
    // Unscaled time keeps the countdown running when the game slows or stops its own clock.
    if (ads) ads->Step(app().time().unscaledDeltaTime());
  }
};

GameObject* Box(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
  GameObject* go = s.CreateObject(name, parent);
  auto* rt = go->AddComponent<ui::RectTransform>();
  // With one point for both anchors and the pivot, the position is an offset from that point of
  // the parent and the size is absolute.
  rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
  rt->anchoredPosition = pos;
  rt->sizeDelta = size;
  return go;
}

ui::Text* Label(Scene& s, const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size,
                const std::string& text, float fontSize) {
  GameObject* go = Box(s, name, parent, anchor, pos, size);
  auto* t = go->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = fontSize;
  t->alignment = ui::TextAnchor::MiddleCenter;
  t->color = ui::Color::White();
  return t;
}

}  // namespace

AdsService::AdsService(App& app) : app_(app) {}

AdsService::~AdsService() = default;

// Ids start at 1 and are not reused, so 0 can mean "no subscription" to a caller. Each listener
// fills one of its two callbacks, and Notify calls whichever is set.
int AdsService::Add(Event e, std::function<void()> f) {
  listeners_.push_back({++lastId_, e, std::move(f), {}});
  return lastId_;
}

int AdsService::OnFailed(std::function<void(const std::string&)> f) {
  listeners_.push_back({++lastId_, Event::Failed, {}, std::move(f)});
  return lastId_;
}

void AdsService::Unsubscribe(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [id](const Listener& l) { return l.id == id; }),
                   listeners_.end());
}

void AdsService::Notify(Event e, const std::string& why) {
  // The copy fixes who is called in this round: a listener added meanwhile waits for the next
  // event.
  const auto snapshot = listeners_;  // a listener may unsubscribe while called
  for (const Listener& l : snapshot) {
    if (l.event != e) continue;
    if (l.plain) l.plain();
    if (l.failed) l.failed(why);
  }
}

// A refusal notifies the Failed listeners before false is returned, and leaves a video that is
// already running untouched.
bool AdsService::Show(AdKind kind) {
  std::string why;
  if (!initialized_) why = "the ads service is not initialised";
  else if (!settings_.available) why = "no ad is available";
  else if (showing_) why = "an ad is already showing";
  if (!why.empty()) {
    app_.log().Warn("ad not shown: " + why);
    Notify(Event::Failed, why);
    return false;
  }
  kind_ = kind;
  elapsed_ = 0;
  showing_ = true;
  if (!overlay_) BuildOverlay();
  if (GameObject* o = overlay_.get()) o->SetActive(true);
  // Sets the texts at once, so a reused overlay does not come up with those of the previous video.
  Refresh();
  return true;
}

double AdsService::secondsLeft() const { return showing_ ? std::max(0.0, settings_.videoSeconds - elapsed_) : 0.0; }

void AdsService::Step(double dt) {
  if (!showing_) return;
  elapsed_ += dt;
  // An interstitial ends by itself; a rewarded video waits for its close button.
  if (kind_ == AdKind::Interstitial && elapsed_ >= settings_.videoSeconds) {
    Finish(true);
    return;
  }
  Refresh();
}

// With a 5 second video, closing a rewarded one after 3 seconds reports it skipped, and after 5 or
// more completed. An interstitial reports completion either way. Without a running video nothing
// happens.
void AdsService::Close() {
  if (!showing_) return;
  Finish(elapsed_ >= settings_.videoSeconds);
}

void AdsService::Finish(bool watchedToTheEnd) {
  // The state is cleared and the overlay hidden before anyone is notified, so a listener may call
  // Show again straight away; hiding it afterwards would cover up the new video.
  showing_ = false;
  if (GameObject* o = overlay_.get()) o->SetActive(false);
  if (kind_ == AdKind::Interstitial) {
    Notify(Event::InterstitialCompleted);
  } else {
    Notify(watchedToTheEnd ? Event::RewardedCompleted : Event::RewardedSkipped);
  }
}

void AdsService::Refresh() {
  // Rounding up keeps the count above zero until the time is really over: 4.2 seconds left shows
  // 5, 0.3 shows 1.
  const int left = static_cast<int>(std::ceil(secondsLeft()));
  if (ui::Text* t = countdown_.get()) {
    t->text = left > 0 ? (kind_ == AdKind::Rewarded ? "Reward in " : "Ad ends in ") + std::to_string(left)
                       : std::string("Reward earned");
  }
  if (ui::Text* c = closeLabel_.get()) c->text = left > 0 ? "Skip" : "Close";
}

void AdsService::BuildOverlay() {
  // The persistent scene keeps the overlay through scene changes. The overlay component and the
  // button hold a plain pointer to this service, which must therefore outlive them.
  Scene& s = app_.persistentScene();
  GameObject* root = s.CreateObject("AdOverlay");
  root->AddComponent<ui::Canvas>()->sortingOrder = kOverlayOrder;
  auto* rt = root->AddComponent<ui::RectTransform>();
  rt->sizeDelta = {1920.f, 1080.f};
  rt->StretchToParent();
  auto* shade = root->AddComponent<ui::Image>();
  shade->color = ui::Color::Bytes(6, 8, 14, 250);
  root->AddComponent<AdOverlay>()->ads = this;
  Label(s, "Title", root, {0.5f, 0.5f}, {0.f, -160.f}, {1200.f, 120.f}, "Advertisement", 90.f)->fontStyle =
      ui::font_style::kBold;
  countdown_.Reset(Label(s, "Countdown", root, {0.5f, 0.5f}, {0.f, 0.f}, {1200.f, 100.f}, "", 64.f));
  GameObject* button = Box(s, "Close", root, {1.f, 0.f}, {-40.f, 40.f}, {260.f, 100.f});
  button->AddComponent<ui::Image>()->color = ui::Color::Bytes(60, 70, 96, 255);
  button->AddComponent<ui::Button>()->onClick.AddListener([this] { Close(); });
  closeLabel_.Reset(Label(s, "Label", button, {0.5f, 0.5f}, {0.f, 0.f}, {260.f, 100.f}, "Skip", 44.f));
  overlay_.Reset(root);
}

}  // namespace zv
