#pragma once
// Markers over the camera picture for chosen objects: an icon with a name and distance
// while the object is in front of the local player, an arrow at the screen edge when it
// is off screen. Objects take part by carrying a HUDBar.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/ui/color.h"
#include "platform/ui/rect.h"
#include "platform/ui/sprite.h"

namespace zv {
class Camera;
namespace ui {
class DrawList;
}
}  // namespace zv

namespace zv::game {

enum class TypeHUD { Increasing = 0, Decreasing = 1 };

struct HUDArrow {
  bool ShowArrow = true;
  ui::Sprite ArrowIcon;
  Vec3 ArrowOffset{0.f};
  float ArrowSize = 30.f;
};

struct HUDInfo {
  Ref<GameObject> m_Target;
  Vec3 Offset{0.f};
  ui::Sprite m_Icon;
  ui::Color m_Color = ui::Color::White();
  std::string m_Text;
  TypeHUD m_TypeHud = TypeHUD::Decreasing;
  float m_MaxSize = 50.f;
  bool ShowDistance = true;
  bool isPalpitin = true;
  bool tip = false;
  bool ShowDynamically = false;
  bool Hide = false;
  HUDArrow Arrow;
};

// What one pass drew for one marker, for tests and the client's overlay.
struct HUDMark {
  std::string target;  // the marked object's name
  ui::Sprite sprite;
  ui::Color color = ui::Color::White();
  bool arrow = false;
  Vec2 position{0.f};  // screen pixels from the top left: icon centre or arrow pivot
  Vec2 size{0.f};
  float angle = 0.f;  // arrow rotation, degrees
  std::string label;
  // Where the label is drawn (screen pixels): placed by its target, then moved clear of other
  // labels and of the scoreboard.
  ui::Rect labelRect;
};

class HUDManager : public Component {
 public:
  static HUDManager* Instance();
  std::vector<HUDInfo*> Huds;
  Ref<GameObject> LocalPlayer;
  float clampBorder = 12.f;
  bool useGizmos = true;
  Vec2 m_ReferenceResolution{800.f, 600.f};
  // Width and height weigh alike in the label scale.
  float m_MatchWidthOrHeight = 0.5f;
  bool AutoScale = true;

  void CreateHud(HUDInfo* info);
  void RemoveHud(int i);
  void RemoveHud(HUDInfo* hud);
  void HideStateHud(int i, bool hide);
  void HideStateHud(HUDInfo* hud, bool hide);

  // One drawing pass for a screen of this size; what it drew.
  std::vector<HUDMark> Draw(Vec2 screen, float deltaTime);
  const std::vector<HUDMark>& lastMarks() const { return lastMarks_; }
  // Icon scale at a distance: 0.55 at 0, towards 0.64 (decreasing) or 0.46 (increasing) at 10.
  static float SizeFactor(TypeHUD type, float distance);
  float ScreenFactor(Vec2 screen) const;

 protected:
  void Start() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  std::vector<HUDMark> lastMarks_;
};

// Puts its object's marker on the HUD.
class HUDBar : public Component {
 public:
  HUDInfo HudInfo;

 protected:
  void Start() override;
  void OnDestroy() override;
};

}  // namespace zv::game
