#pragma once
// The per-frame immediate pass: components register a callback that issues labels and
// pictures in window pixels (markers over the 3D view, the frame-time overlay). The
// client runs the pass once per drawn frame, after the widget tree; tests run it by hand.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/ref.h"
#include "platform/core/scene.h"
#include "platform/ui/color.h"
#include "platform/ui/rect.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace zv::ui {

struct LabelStyle {
  float fontSize = 16.f;  // pixels
  Color color = Color::White();
  TextAnchor alignment = TextAnchor::UpperLeft;
  bool bold = false;
  bool wrap = true;
  bool richText = true;
};

struct ImmediateCommand {
  enum class Kind { Texture, Label };
  Kind kind = Kind::Label;
  Rect rect;  // window pixels
  Color color = Color::White();
  // Texture
  Sprite sprite;
  float angleDegrees = 0.f;  // clockwise on screen, about `pivot`
  Vec2 pivot{0.f};
  // Label
  std::string text;
  LabelStyle style;
};

class ImmediateGui : public SceneSystem {
 public:
  using Pass = std::function<void(ImmediateGui&)>;
  explicit ImmediateGui(Scene&) {}

  // The pass runs while `owner` is active and enabled, and is dropped when it is removed.
  void Register(Component& owner, Pass pass);

  // Clears the commands and runs every live pass in the order registered.
  void RunPass();
  const std::vector<ImmediateCommand>& commands() const { return commands_; }

  // Calls for the passes.
  void DrawTexture(const Rect& r, const Sprite& sprite, const Color& tint = Color::White());
  void DrawTextureRotated(const Rect& r, const Sprite& sprite, float angleDegrees, Vec2 pivot,
                          const Color& tint = Color::White());
  void Label(const Rect& r, std::string text, const LabelStyle& style = {});

 private:
  struct Entry {
    Ref<Component> owner;
    Pass pass;
  };
  std::vector<Entry> passes_;
  std::vector<ImmediateCommand> commands_;
};

}  // namespace zv::ui
