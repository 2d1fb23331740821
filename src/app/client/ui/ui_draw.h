#pragma once
// Draws the retained interface of a scene (platform/ui) and its immediate pass with Dear
// ImGui, over the 3D view, scaled from the 1920 x 1080 reference canvas to the window.
//
// How the client uses it (one UiRenderer for the life of the ImGui context):
//
//   zv::client::UiRenderer uiRenderer;                       // after ImGui::CreateContext()
//   client.SetUiDraw([&](zv::client::UiFrame& f) { uiRenderer.Draw(f); });
//
// Draw() runs between ImGui::NewFrame() and ImGui::Render() with the GL context current.
// It draws into ImGui's background draw list (under any ImGui windows): images by sprite
// name through UiFrame::texture (a solid placeholder when there is no such picture), fill
// amounts, canvas-group alpha, rich text (colour runs, bold from DejaVu Sans Bold, strike-
// through lines), the caret of the focused input field, then the scene's ImmediateGui
// commands in window pixels. The text fonts live in the renderer's own atlas, uploaded
// on the first Draw(), so the client's ImGui fonts are left alone; without the DejaVu
// files it uses ImGui's built-in font and draws bold text twice, one pixel apart.
// Pointer, wheel, key and text events reach the widgets through ui::UiSystem
// (PointerDown/Move/Up, Scroll, KeyDown, TextInput) in window pixels.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/client/ui_hook.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/immediate_gui.h"

struct ImDrawList;
struct ImFont;
struct ImFontAtlas;

namespace zv::client {

class UiRenderer {
 public:
  // Uploads an RGBA8 picture and returns its ImGui texture id.
  using UploadFn = std::function<void*(const unsigned char* rgba, int width, int height)>;

  struct Options {
    std::string regularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    // Glyphs are baked this tall and scaled when drawn; big enough for titles to stay sharp.
    float bakeSize = 48.f;
    UploadFn upload;  // empty: an OpenGL texture
  };

  UiRenderer();
  explicit UiRenderer(Options options);
  ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  void Draw(UiFrame& frame);
  // The same for one scene, into a given draw list (tests, or a second scene).
  void DrawScene(Scene& scene, int width, int height, const std::function<void*(const std::string&)>& texture,
                 ImDrawList* dl);

  bool hasBoldFont() const { return bold_ != nullptr; }

 private:
  void EnsureFonts();
  void DrawItem(ImDrawList* dl, const ui::DrawItem& item, float scale, Vec2 window,
                const std::function<void*(const std::string&)>& texture);
  void DrawCommand(ImDrawList* dl, const ui::ImmediateCommand& cmd, Vec2 window,
                   const std::function<void*(const std::string&)>& texture);
  void DrawRuns(ImDrawList* dl, const std::vector<ui::TextRun>& runs, const ui::Rect& rect, float size,
                ui::TextAnchor align, bool wrap, float lineSpacing, int caret, const ui::Color& caretColor);

  Options options_;
  std::unique_ptr<ImFontAtlas> atlas_;
  ImFont* regular_ = nullptr;
  ImFont* bold_ = nullptr;
  void* atlasTexture_ = nullptr;
  bool fontsReady_ = false;
};

}  // namespace zv::client
