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
// amounts, canvas-group alpha, rich text (colour runs, bold from DejaVu Sans Bold, italics
// slanted, strike-through lines), the caret of the focused input field, then the scene's
// ImmediateGui commands in window pixels. The fonts are baked at several sizes in the
// renderer's own atlas (uploaded on the first Draw()) and each label is drawn from the
// bake nearest above its size, so large titles stay crisp; the client's ImGui fonts are
// left alone. Large text with no panel behind it (over the pitch) gets a dark outline. A
// label that does not wrap and is wider than its rectangle is drawn smaller to fit. The
// scene's UiSystem gets the renderer's text measure, so its layout wraps labels and sizes
// rows as they are drawn. Without the DejaVu files it uses ImGui's built-in font and draws
// bold text twice, one pixel apart.
// Pointer, wheel, key and text events reach the widgets through ui::UiSystem
// (PointerDown/Move/Up, Scroll, KeyDown, TextInput) in window pixels.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
    // Glyph heights (pixels) baked; a label is drawn from the first bake at least its
    // size (the last one scaled up beyond it). The large ones hold printable ASCII only.
    std::vector<float> bakeSizes = {16.f, 24.f, 34.f, 48.f, 68.f, 100.f, 150.f, 220.f};
    float fullRangeUpTo = 68.f;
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

  bool hasBoldFont() const;
  // Text width in canvas units at a canvas font size, from the fonts (set on the scene's
  // interface as its text measure).
  float Measure(std::string_view text, const ui::TextStyle& style, float fontSize) const;
  int bakeCount() const;

 private:
  struct Fonts;
  void EnsureFonts();
  void DrawItem(ImDrawList* dl, const ui::DrawItem& item, float scale, Vec2 window,
                const std::function<void*(const std::string&)>& texture);
  void DrawCommand(ImDrawList* dl, const ui::ImmediateCommand& cmd, Vec2 window,
                   const std::function<void*(const std::string&)>& texture);
  struct RunsStyle {
    float size = 0.f;   // window pixels
    float scale = 1.f;  // window pixels per canvas unit
    ui::TextAnchor align = ui::TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.f;
    int caret = -1;
    int selectionStart = -1;
    ui::Color caretColor;
    bool outline = false;
  };
  void DrawRuns(ImDrawList* dl, const std::vector<ui::TextRun>& runs, const ui::Rect& rect, RunsStyle st);

  Options options_;
  // Shared with the measure given to scenes, which stops measuring when this renderer goes.
  std::shared_ptr<Fonts> fonts_;
  std::vector<ui::Rect> backings_;  // panels drawn so far this frame (canvas units)
};

}  // namespace zv::client
