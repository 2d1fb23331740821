#include "match/hud_manager.h"

#include <algorithm>
#include <cmath>

#include "match/field/player_id.h"
#include "match/marker_labels.h"
#include "platform/core/app.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/immediate_gui.h"
#include "platform/ui/text_layout.h"

namespace zv::game {

namespace {
constexpr float kRadToDeg = 57.2957795f;
constexpr float kFactorDistance = 10.f;
constexpr float kPulseRate = 0.5f;
constexpr float kArrowMargin = 50.f;
constexpr float kLabelFontSize = 18.f;
constexpr float kLabelLineHeight = 22.f;
// The scoreboard at the top centre of the 1920 x 1080 HUD (its bar and the margin above).
constexpr float kScoreboardWidth = 520.f, kScoreboardBottom = 116.f;

// A label's box above its icon, as wide as its widest line (tags left out).
ui::Rect LabelBox(const HUDMark& m) {
  float width = 0.f;
  int lines = 0;
  std::string plain;
  bool inTag = false;
  for (char c : m.label + "\n") {
    if (c == '<') inTag = true;
    if (!inTag && c != '\n') plain += c;
    if (c == '>') inTag = false;
    if (c == '\n') {
      width = std::max(width, ui::EstimateTextWidth(plain, {}, kLabelFontSize));
      plain.clear();
      ++lines;
    }
  }
  width += 8.f;
  const float height = kLabelLineHeight * static_cast<float>(lines);
  return {m.labelRect.x, m.labelRect.y, width, height};
}

// "{0:N0}": whole metres with thousands separators.
std::string WholeWithSeparators(float v) {
  std::string digits = std::to_string(static_cast<long long>(std::llround(std::max(v, 0.f))));
  // Works from the right so that the positions still to come stay valid: 1234567 becomes 1234,567
  // and then 1,234,567. Negative input was raised to 0 above.
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
  return digits;
}

size_t Utf8Length(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A fixed text wins; otherwise the target's player name is used, and a target without a PlayerID
// gets no name. The distance goes on a second line, as in [12m].
std::string LabelOf(const HUDInfo& info, float distance) {
  std::string text = info.m_Text;
  if (text.empty()) {
    if (const GameObject* t = info.m_Target.get()) {
      if (const auto* id = t->GetComponent<PlayerID>()) text = id->playerName;
    }
  }
  if (info.ShowDistance) text += "\n <color=white>[" + WholeWithSeparators(distance) + "m]</color>";
  return text;
}
}  // namespace

HUDManager* HUDManager::Instance() { return SceneInstance<HUDManager>(); }

// The pointer is stored, not copied, and not checked for duplicates: adding it twice draws it
// twice.
void HUDManager::CreateHud(HUDInfo* info) {
  if (info) Huds.push_back(info);
}

void HUDManager::RemoveHud(int i) {
  if (i >= 0 && i < static_cast<int>(Huds.size())) Huds.erase(Huds.begin() + i);
}

// Takes out the first match. An entry that Draw has already dropped is not found, which is
// harmless.
void HUDManager::RemoveHud(HUDInfo* hud) {
  auto it = std::find(Huds.begin(), Huds.end(), hud);
  if (it != Huds.end()) Huds.erase(it);
}

void HUDManager::HideStateHud(int i, bool hide) {
  if (i >= 0 && i < static_cast<int>(Huds.size())) Huds[static_cast<size_t>(i)]->Hide = hide;
}

void HUDManager::HideStateHud(HUDInfo* hud, bool hide) {
  if (hud) hud->Hide = hide;
}

// By this formula Decreasing grows with distance and Increasing shrinks. At 4 units they give 54 /
// 100 * 0.9 + 0.1 = 0.586 and 0.514; past 10 units the result stays constant.
float HUDManager::SizeFactor(TypeHUD type, float distance) {
  const float m = std::min(distance, kFactorDistance);
  return ((type == TypeHUD::Decreasing ? m : -m) + 50.f) / 100.f * 0.9f + 0.1f;
}

// Blends the two ratios as logarithms, so doubling one side and halving the other cancel out at
// equal weight. 1600x600 against 800x600 gives 2^0.5, about 1.41.
float HUDManager::ScreenFactor(Vec2 screen) const {
  const float w = std::log2(screen.x / std::max(m_ReferenceResolution.x, 1.f));
  const float h = std::log2(screen.y / std::max(m_ReferenceResolution.y, 1.f));
  return std::pow(2.f, w + (h - w) * m_MatchWidthOrHeight);
}

void HUDManager::Start() {
  scene().System<ui::ImmediateGui>().Register(*this, [this](ui::ImmediateGui& gui) {
    ui::LabelStyle style;
    style.fontSize = kLabelFontSize;
    style.alignment = ui::TextAnchor::UpperCenter;
    style.bold = true;
    for (const HUDMark& m : lastMarks_) {
      const ui::Rect box{m.position.x - m.size.x / 2.f, m.position.y - m.size.y / 2.f, m.size.x, m.size.y};
      if (m.arrow) {
        gui.DrawTextureRotated(box, m.sprite, m.angle, m.position, m.color);
        continue;
      }
      gui.DrawTexture(box, m.sprite, m.color);
      if (!m.label.empty()) gui.Label(m.labelRect, m.label, style);
    }
  });
}

void HUDManager::FixedUpdate() {
  if (!AutoScale) return;
  const Screen& s = app().Service<Screen>();
  // While AutoScale is on, the reference follows the real screen, so ScreenFactor gives 1 once the
  // two agree.
  m_ReferenceResolution = {static_cast<float>(s.width()), static_cast<float>(s.height())};
}

void HUDManager::LateUpdate() {
  const Screen& s = app().Service<Screen>();
  Draw({static_cast<float>(s.width()), static_cast<float>(s.height())}, app().time().deltaTime());
}

std::vector<HUDMark> HUDManager::Draw(Vec2 screen, float deltaTime) {
  std::vector<HUDMark> out;
  Camera* cam = MainCamera(scene());
  if (!cam) cam = CurrentCamera(scene());
  GameObject* local = LocalPlayer.get();
  if (!cam || !local) {
    lastMarks_ = out;
    return out;
  }
  const Vec3 me = local->transform().position();
  const Transform& ct = cam->transform();
  const float factorScreen = ScreenFactor(screen);
  const Vec2 centre{std::floor(screen.x / 2.f), std::floor(screen.y / 2.f)};
  for (size_t i = 0; i < Huds.size();) {
    HUDInfo& info = *Huds[i];
    if (info.Hide) {
      ++i;
      continue;
    }
    GameObject* target = info.m_Target.get();
    if (!target) {
      Huds.erase(Huds.begin() + static_cast<long>(i));
      continue;
    }
    if (!target->activeInHierarchy()) {
      info.Hide = true;
      ++i;
      continue;
    }
    // On-screen marker.
    const Vec3 p = target->transform().position() + info.Offset;
    if (Dot(ct.forward(), p - me) > 0.f) {
      const Vec3 vp = cam->WorldToViewportPoint(p);
      Vec2 s{vp.x * screen.x, (1.f - vp.y) * screen.y};
      if (!info.Arrow.ShowArrow) {
        s.x = std::clamp(s.x, clampBorder, screen.x - clampBorder);
        s.y = std::clamp(s.y, clampBorder, screen.y - clampBorder);
      }
      const float d = Distance(me, p);
      const float factor = SizeFactor(info.m_TypeHud, d);
      const Vec2 size{std::min(factor * info.m_Icon.size.x, info.m_MaxSize), std::min(factor * info.m_Icon.size.y, info.m_MaxSize)};
      if (info.isPalpitin) {
        if (info.m_Color.a <= 0.f) {
          info.tip = false;
        } else if (info.m_Color.a >= 1.f) {
          info.tip = true;
        }
        info.m_Color.a += deltaTime * (info.tip ? -kPulseRate : kPulseRate);
      }
      HUDMark m;
      m.target = target->name();
      m.sprite = info.m_Icon;
      m.color = info.m_Color;
      m.position = s;
      m.size = size;
      m.label = LabelOf(info, d);
      // Above the icon, shifted left by the name's length.
      const float nameLength = static_cast<float>(Utf8Length(m.label.substr(0, m.label.find('\n'))));
      m.labelRect = {s.x - nameLength, s.y - factor - 35.f, 300.f, info.ShowDistance ? 60.f : 50.f};
      out.push_back(m);
    }
    // Off-screen arrow.
    if (info.Arrow.ShowArrow && !info.Arrow.ArrowIcon.name.empty()) {
      const Vec3 tp = target->transform().position();
      const Vec3 v = Normalized(ct.InverseTransformDirection(tp - ct.position())) / 5.f;
      const float aspect = screen.x / std::max(screen.y, 1.f);
      const float b = v.x * 20.f / aspect + 0.5f;
      const float c = v.y * 20.f + 0.5f;
      const Vec3 q = cam->WorldToViewportPoint(tp);
      const bool onScreen = !(q.y < 0.001f || q.x > 0.999f || q.x < 0.001f || q.y > 0.999f || q.z <= 0.f);
      if (!onScreen) {
        const Vec2 t{b * screen.x, (1.f - c) * screen.y};
        const Vec2 r = t - centre;
        float angle = std::atan(r.y / (std::abs(r.x) < 1e-6f ? 1e-6f : r.x)) * kRadToDeg;
        if (t.x < centre.x) angle += 180.f;
        const float slope = screen.y / screen.x;
        const float half = info.Arrow.ArrowSize / 2.f;
        Vec2 pivot;
        if (std::abs(r.x) < 1e-6f || std::abs(r.y / r.x) > slope) {
          pivot.y = r.y < 0.f ? half : screen.y - half;
          pivot.x = centre.x + (std::abs(r.y) < 1e-6f ? 0.f : r.x * (pivot.y - centre.y) / r.y);
        } else {
          pivot.x = r.x < 0.f ? half : screen.x - half;
          pivot.y = centre.y + r.y * (pivot.x - centre.x) / r.x;
        }
        pivot.x = std::clamp(pivot.x, half, screen.x - half);
        pivot.y = std::clamp(pivot.y, half, screen.y - half);
        auto marginOf = [&](float pv, float cv) {
          const float m = std::clamp(std::abs(cv - pv), 0.f, kArrowMargin);
          return pv + 25.f >= cv ? -m : m;
        };
        HUDMark m;
        m.target = target->name();
        m.sprite = info.Arrow.ArrowIcon;
        m.color = info.m_Color.WithAlpha(1.f);
        m.arrow = true;
        m.position = pivot;
        m.size = Vec2(info.Arrow.ArrowSize);
        m.angle = angle;
        // The label and the small icon sit towards the centre, the icon below the label's
        // first line, both scaled with the screen.
        const Vec2 margin{marginOf(pivot.x, centre.x), marginOf(pivot.y, centre.y)};
        const Vec2 at = pivot + margin;
        out.push_back(m);
        HUDMark icon = m;
        icon.sprite = info.m_Icon;
        icon.arrow = false;
        icon.size = Vec2(25.f * factorScreen);
        icon.position = Vec2{at.x, at.y + (info.ShowDistance ? 20.f : 10.f)} * factorScreen + icon.size / 2.f;
        icon.label = LabelOf(info, Distance(me, tp));
        icon.labelRect = {at.x * factorScreen, at.y * factorScreen, 300.f * factorScreen, 75.f * factorScreen};
        out.push_back(icon);
      }
    }
    ++i;
  }
  // Labels keep clear of one another and of the scoreboard.
  std::vector<size_t> labelled;
  std::vector<ui::Rect> boxes;
  for (size_t k = 0; k < out.size(); ++k) {
    if (out[k].arrow || out[k].label.empty()) continue;
    labelled.push_back(k);
    boxes.push_back(LabelBox(out[k]));
  }
  const float scale = screen.y / 1080.f;
  const ui::Rect scoreboard{screen.x / 2.f - kScoreboardWidth * scale / 2.f, 0.f, kScoreboardWidth * scale,
                            kScoreboardBottom * scale};
  const std::vector<ui::Rect> spread = SpreadLabels(boxes, scoreboard);
  for (size_t j = 0; j < labelled.size(); ++j) {
    out[labelled[j]].labelRect.x = spread[j].x;
    out[labelled[j]].labelRect.y = spread[j].y;
  }
  lastMarks_ = out;
  return out;
}

void HUDBar::Start() {
  // Such a marker is registered but stays unseen until something clears Hide.
  if (HudInfo.ShowDynamically) HudInfo.Hide = true;
  if (!HudInfo.m_Target) HudInfo.m_Target.Reset(&gameObject());
  // The manager keeps this address, so HudInfo must stay where it is until OnDestroy takes it back
  // out.
  if (HUDManager* m = HUDManager::Instance()) m->CreateHud(&HudInfo);
}

void HUDBar::OnDestroy() {
  if (HUDManager* m = HUDManager::Instance()) m->RemoveHud(&HudInfo);
}

}  // namespace zv::game
