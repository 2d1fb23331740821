#include "app/client/ui/ui_draw.h"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/ui/text_layout.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_system.h"

namespace zv::client {
namespace {

// Tint of a picture whose sprite name is not in the art library, so that gaps show.
constexpr ui::Color kMissingSpriteTint{0.8f, 0.75f, 0.85f, 1.f};
// The caret blinks at this many cycles per second.
constexpr double kCaretBlinkHz = 1.0;
// Selected text lies under a band of its own colour at this opacity.
constexpr float kSelectionAlpha = 0.35f;
// Latin, Latin-1, general punctuation, arrows and the maths block (°, ∞, ×, …).
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x25A0, 0x25FF, 0};
// Printable ASCII, for the large bakes: titles, scores, countdowns.
constexpr ImWchar kAsciiRange[] = {0x0020, 0x007E, 0};
// The atlas grows downwards from this width.
constexpr int kAtlasWidth = 4096;
// Italic text leans this far right per unit of height above its baseline (about 11 degrees).
constexpr float kItalicSlant = 0.2f;
// Text at least this tall (window pixels at 1080 lines) with no panel behind it gets an
// outline of this part of its size, so it reads over the pitch's white lines: the award
// popups' 54-unit lines as well as countdowns and titles.
constexpr float kOutlineMinSize = 40.f;
constexpr float kOutlineWidth = 0.045f;
const ui::Color kOutlineColor{0.05f, 0.07f, 0.12f, 0.85f};
// A panel at least this opaque behind a label is its background.
constexpr float kBackingAlpha = 0.5f;
// A label that does not wrap shrinks to fit its width down to this part of its size.
constexpr float kMinFitScale = 0.55f;

// Bytes of multi-byte UTF-8 characters are 0x80 or above, so one such character makes the whole
// piece non-ASCII. An empty string counts as ASCII.
bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x7F; });
}

ImU32 ToIm(const ui::Color& c) { return c.PackABGR(); }
ImVec2 ToIm(Vec2 v) { return {v.x, v.y}; }

// Needs a current GL context. The texture's number travels inside the pointer, which is how
// ImGui's OpenGL backend reads a texture id.
void* UploadGl(const unsigned char* rgba, int w, int h) {
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

ui::Rect ToWindow(const ui::Rect& r, float s) { return {r.x * s, r.y * s, r.width * s, r.height * s}; }

// Rectangle of `aspect` (w / h) centred in `r`.
ui::Rect Fit(const ui::Rect& r, float aspect) {
  // An empty rectangle or a useless aspect is returned unchanged, which also keeps the divisions
  // below from dividing by zero.
  if (aspect <= 0.f || r.width <= 0.f || r.height <= 0.f) return r;
  // Too wide: the height is kept and the sides are trimmed. A 200 x 100 rectangle with aspect 1
  // becomes 100 x 100, moved right by 50.
  if (r.width / r.height > aspect) {
    float w = r.height * aspect;
    return {r.x + (r.width - w) * 0.5f, r.y, w, r.height};
  }
  float h = r.width / aspect;
  return {r.x, r.y + (r.height - h) * 0.5f, r.width, h};
}

// A triangle fan in the unit square of `r`, textured (uv = unit position) or solid.
void FillFan(ImDrawList* dl, const std::vector<Vec2>& fan, const ui::Rect& r, void* tex, ImU32 col) {
  if (fan.size() < 3) return;
  // Pushed before PrimReserve, because a new texture starts a new draw command and the reserved
  // indices are counted in the current one.
  if (tex) dl->PushTextureID(tex);
  // Solid fans sample the atlas's white pixel, so the vertex colour comes through unchanged.
  ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  int n = static_cast<int>(fan.size());
  // Exactly this many indices and vertices must be written below: a fan of 5 points makes 3
  // triangles, 9 indices.
  dl->PrimReserve((n - 2) * 3, n);
  // Read after PrimReserve, which may restart the numbering, and before the vertices are written,
  // as each write advances it.
  auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (Vec2 p : fan) {
    ImVec2 pos{r.x + p.x * r.width, r.y + p.y * r.height};
    dl->PrimWriteVtx(pos, tex ? ImVec2{p.x, p.y} : white, col);
  }
  // All triangles share the first point, so the outline must be convex or at least wholly visible
  // from that point.
  for (int i = 1; i + 1 < n; ++i) {
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  if (tex) dl->PopTextureID();
}

}  // namespace

// The atlas owns the ImFont objects that the bakes point to. EnsureFonts fills this once and
// leaves at least one bake in it, which For relies on.
struct UiRenderer::Fonts {
  struct Bake {
    float size = 0.f;
    bool fullRange = true;
    ImFont* regular = nullptr;
    ImFont* bold = nullptr;
  };
  std::unique_ptr<ImFontAtlas> atlas;
  std::vector<Bake> bakes;  // by size, smallest first
  // Points into `bakes`, so that vector must not grow once this is set.
  const Bake* measureBake = nullptr;  // the largest full-range bake
  void* texture = nullptr;
  bool haveBold = false;

  // The bake to draw text of `px` pixels from.
  const Bake& For(float px, bool ascii) const {
    // Takes the first bake that is large enough, or the largest usable one if none is. Text with
    // characters beyond ASCII skips the bakes that lack them.
    const Bake* best = nullptr;
    for (const Bake& b : bakes) {
      if (!ascii && !b.fullRange) continue;
      best = &b;
      // A slight enlargement is accepted before moving to the next size: a 34 px bake serves text
      // up to about 35 px.
      if (b.size >= px * 0.97f) break;
    }
    return best ? *best : bakes.front();
  }
  // Falls back to the regular face when there is no bold one; DrawRuns then thickens the text
  // itself.
  static ImFont* Face(const Bake& b, bool bold) { return bold && b.bold ? b.bold : b.regular; }
};

UiRenderer::UiRenderer() : UiRenderer(Options{}) {}
UiRenderer::UiRenderer(Options options) : options_(std::move(options)) {
  // A caller's own upload function takes the place of the OpenGL one.
  if (!options_.upload) options_.upload = UploadGl;
}
UiRenderer::~UiRenderer() = default;

// False until the first DrawScene has made the fonts.
bool UiRenderer::hasBoldFont() const { return fonts_ && fonts_->haveBold; }
int UiRenderer::bakeCount() const { return fonts_ ? static_cast<int>(fonts_->bakes.size()) : 0; }

void UiRenderer::EnsureFonts() {
  // Fonts are made once, so later changes to the options' fonts or sizes would have no effect.
  if (fonts_) return;
  fonts_ = std::make_shared<Fonts>();
  Fonts& f = *fonts_;
  f.atlas = std::make_unique<ImFontAtlas>();
  f.atlas->TexDesiredWidth = kAtlasWidth;
  // With an error code, exists() reports a bad path as false instead of throwing.
  std::error_code ec;
  bool haveRegular = std::filesystem::exists(options_.regularFont, ec);
  bool haveBold = haveRegular && std::filesystem::exists(options_.boldFont, ec);
  if (haveRegular) {
    // The sizes must be listed in ascending order: For stops at the first one that fits, and
    // measureBake takes the last full-range one.
    for (float size : options_.bakeSizes) {
      ImFontConfig cfg;
      // small text gains from horizontal oversampling; large glyphs have pixels enough
      cfg.OversampleH = size <= 34.f ? 2 : 1;
      cfg.OversampleV = 1;
      Fonts::Bake b;
      b.size = size;
      // Large sizes carry only ASCII, which keeps the atlas from filling up with big symbols.
      b.fullRange = size <= options_.fullRangeUpTo;
      const ImWchar* ranges = b.fullRange ? kGlyphRanges : kAsciiRange;
      b.regular = f.atlas->AddFontFromFileTTF(options_.regularFont.c_str(), size, &cfg, ranges);
      if (haveBold) b.bold = f.atlas->AddFontFromFileTTF(options_.boldFont.c_str(), size, &cfg, ranges);
      // A size whose regular face failed to load is left out, so a bake's regular pointer can be
      // used without a check.
      if (b.regular) f.bakes.push_back(b);
    }
  }
  f.haveBold = haveBold && !f.bakes.empty();
  // With no usable font file, ImGui's built-in font stands in. Its bake keeps fullRange at true,
  // so it is used for measuring and for all text.
  if (f.bakes.empty()) {
    ImFontConfig def;
    def.SizePixels = 13.f;
    Fonts::Bake b;
    b.size = 13.f;
    b.regular = f.atlas->AddFontDefault(&def);
    f.bakes.push_back(b);
  }
  // Done after the last push_back, since growing the vector would move the bakes.
  for (const auto& b : f.bakes) {
    if (b.fullRange) f.measureBake = &b;
  }
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  // This call also builds the atlas. The pixels still belong to it, so they must be uploaded
  // before ClearTexData frees them.
  f.atlas->GetTexDataAsRGBA32(&px, &w, &h);
  f.texture = options_.upload(px, w, h);
  f.atlas->SetTexID(f.texture);
  f.atlas->ClearTexData();
}

float UiRenderer::Measure(std::string_view text, const ui::TextStyle& style, float fontSize) const {
  // Before the fonts exist, or for a size of zero or less, an estimate is returned so that layout
  // can still go on.
  if (!fonts_ || !fonts_->measureBake || fontSize <= 0.f) return ui::EstimateTextWidth(text, style, fontSize);
  // One bake measures for all sizes, so widths grow in proportion to the font size and lines break
  // alike at different window sizes.
  const Fonts::Bake& b = *fonts_->measureBake;
  ImFont* f = Fonts::Face(b, style.bold);
  float w = f->CalcTextSizeA(fontSize, FLT_MAX, 0.f, text.data(), text.data() + text.size()).x;
  // Bold without a bold face is drawn twice, 1 pixel apart, which makes it that much wider.
  return style.bold && !b.bold ? w + 1.f : w;
}

void UiRenderer::Draw(UiFrame& frame) {
  // The background list lies under ImGui's own windows. It belongs to the current ImGui frame, so
  // Draw has to run between NewFrame and Render.
  DrawScene(frame.app.scene(), frame.width, frame.height, frame.texture, ImGui::GetBackgroundDrawList());
  // What survives scene loads (the ad overlay) is drawn over the scene.
  DrawScene(frame.app.persistentScene(), frame.width, frame.height, frame.texture, ImGui::GetBackgroundDrawList());
}

void UiRenderer::DrawScene(Scene& scene, int width, int height, const std::function<void*(const std::string&)>& texture,
                           ImDrawList* dl) {
  EnsureFonts();
  Vec2 window{static_cast<float>(width), static_cast<float>(height)};
  auto& ui = scene.System<ui::UiSystem>();
  if (!ui.textMeasure()) {
    // The UiSystem may outlive this renderer. The weak pointer expires with fonts_, and the
    // callback then estimates without touching `this`.
    std::weak_ptr<Fonts> alive = fonts_;
    ui.SetTextMeasure([this, alive](std::string_view t, const ui::TextStyle& st, float size) {
      return alive.expired() ? ui::EstimateTextWidth(t, st, size) : Measure(t, st, size);
    });
  }
  // The immediate pass first: the markers over the camera picture lie under the panels.
  auto& gui = scene.System<ui::ImmediateGui>();
  gui.RunPass();
  for (const auto& cmd : gui.commands()) DrawCommand(dl, cmd, window, texture);
  ui::DrawList list = ui::BuildDrawList(ui);
  // Cleared per scene, so a panel in one scene does not count as background for a label in the
  // other.
  backings_.clear();
  for (const auto& item : list.items) {
    // Drawn before it is recorded: a label looks only at panels that came earlier in the list,
    // which are the ones beneath it.
    DrawItem(dl, item, list.scale, window, texture);
    if (item.kind == ui::DrawItem::Kind::Image && item.color.a >= kBackingAlpha) {
      // Only the visible part of a clipped panel counts. These rectangles stay in canvas units, as
      // does the label centre they are tested against.
      backings_.push_back(item.clip ? item.rect.Intersect(*item.clip) : item.rect);
    }
  }
}

void UiRenderer::DrawItem(ImDrawList* dl, const ui::DrawItem& item, float scale, Vec2 window,
                          const std::function<void*(const std::string&)>& texture) {
  if (item.color.a <= 0.f && item.kind == ui::DrawItem::Kind::Image) return;
  ui::Rect r = ToWindow(item.rect, scale);
  ui::Rect clip = item.clip ? ToWindow(*item.clip, scale) : ui::Rect{0.f, 0.f, window.x, window.y};
  if (clip.width <= 0.f || clip.height <= 0.f) return;
  dl->PushClipRect({clip.x, clip.y}, {clip.xMax(), clip.yMax()}, true);
  if (item.kind == ui::DrawItem::Kind::Image) {
    void* tex = item.sprite.empty() || !texture ? nullptr : texture(item.sprite.name);
    ui::Color c = item.color;
    if (!item.sprite.empty() && !tex) c = c * kMissingSpriteTint;
    if (item.preserveAspect && item.sprite.size.y > 0.f) r = Fit(r, item.sprite.size.x / item.sprite.size.y);
    if (!item.fill.empty()) {
      FillFan(dl, item.fill, r, tex, ToIm(c));
    } else if (tex) {
      dl->AddImage(tex, {r.x, r.y}, {r.xMax(), r.yMax()}, {0.f, 0.f}, {1.f, 1.f}, ToIm(c));
    } else {
      dl->AddRectFilled({r.x, r.y}, {r.xMax(), r.yMax()}, ToIm(c));
    }
  } else {
    RunsStyle st;
    st.size = item.fontSize * scale;
    st.scale = scale;
    st.align = item.alignment;
    st.wrap = item.wrap;
    st.lineSpacing = item.lineSpacing;
    st.caret = item.caret;
    st.selectionStart = item.selectionStart;
    st.caretColor = item.color;
    Vec2 c = item.rect.center();
    bool backed = std::any_of(backings_.begin(), backings_.end(), [&](const ui::Rect& b) { return b.Contains(c); });
    st.outline = !backed && item.fontSize >= kOutlineMinSize;
    dl->PopClipRect();
    // the outline may stand a little outside the label's rectangle
    float grow = st.outline ? st.size * kOutlineWidth * 2.f : 0.f;
    dl->PushClipRect({clip.x - grow, clip.y - grow}, {clip.xMax() + grow, clip.yMax() + grow}, true);
    DrawRuns(dl, item.runs, r, st);
  }
  dl->PopClipRect();
}

void UiRenderer::DrawCommand(ImDrawList* dl, const ui::ImmediateCommand& cmd, Vec2 window,
                             const std::function<void*(const std::string&)>& texture) {
  // Immediate commands have no clip of their own, so they are held to the window.
  dl->PushClipRect({0.f, 0.f}, ToIm(window), true);
  if (cmd.kind == ui::ImmediateCommand::Kind::Texture) {
    void* tex = cmd.sprite.empty() || !texture ? nullptr : texture(cmd.sprite.name);
    ui::Color c = tex ? cmd.color : cmd.color * kMissingSpriteTint;
    float a = glm::radians(cmd.angleDegrees);
    float cs = std::cos(a), sn = std::sin(a);
    // Turns a corner about the pivot. With y pointing down, a positive angle turns clockwise on
    // screen: at 90 degrees a point to the right of the pivot ends up below it.
    auto rot = [&](Vec2 p) {
      Vec2 d = p - cmd.pivot;
      return ToIm(cmd.pivot + Vec2{d.x * cs - d.y * sn, d.x * sn + d.y * cs});
    };
    const ui::Rect& r = cmd.rect;
    // The corners run clockwise from the top left, matching the texture coordinates given to
    // AddImageQuad.
    ImVec2 p1 = rot({r.x, r.y}), p2 = rot({r.xMax(), r.y}), p3 = rot({r.xMax(), r.yMax()}), p4 = rot({r.x, r.yMax()});
    if (tex) {
      dl->AddImageQuad(tex, p1, p2, p3, p4, {0, 0}, {1, 0}, {1, 1}, {0, 1}, ToIm(c));
    } else {
      dl->AddQuadFilled(p1, p2, p3, p4, ToIm(c));
    }
  } else {
    ui::TextStyle base{cmd.style.color, cmd.style.bold, false, false};
    // Without rich text the string becomes a single run, so any markup in it is shown literally.
    auto runs = cmd.style.richText ? ui::ParseRichText(cmd.text, base) : std::vector<ui::TextRun>{{cmd.text, base}};
    RunsStyle st;
    st.size = cmd.style.fontSize;
    st.align = cmd.style.alignment;
    st.wrap = cmd.style.wrap;
    st.caretColor = cmd.style.color;
    DrawRuns(dl, runs, cmd.rect, st);
  }
  dl->PopClipRect();
}

void UiRenderer::DrawRuns(ImDrawList* dl, const std::vector<ui::TextRun>& runs, const ui::Rect& r, RunsStyle st) {
  if (st.size <= 0.f) return;
  const Fonts& fonts = *fonts_;
  // Lines break where the interface's layout breaks them: measured in canvas units.
  const float k = st.scale > 0.f ? st.scale : 1.f;
  float canvasSize = st.size / k;
  ui::MeasureFn measure = [&](std::string_view text, const ui::TextStyle& s) { return Measure(text, s, canvasSize) * k; };
  auto lines = ui::LayoutText(runs, r.width, st.wrap, measure);
  if (!st.wrap) {
    float widest = 0.f;
    for (const auto& l : lines) widest = std::max(widest, l.width);
    if (widest > r.width && r.width > 0.f) {
      float fit = std::max(kMinFitScale, r.width / widest);
      st.size *= fit;
      canvasSize *= fit;
      lines = ui::LayoutText(runs, r.width, false, measure);
    }
  }
  float size = st.size;
  float lineH = size * st.lineSpacing;
  float blockH = lineH * static_cast<float>(lines.size());
  int col = static_cast<int>(st.align) % 3, row = static_cast<int>(st.align) / 3;
  float y = r.y + (r.height - blockH) * 0.5f * static_cast<float>(row);
  float outline = st.outline ? std::max(1.5f, size * kOutlineWidth) : 0.f;

  struct Strike {
    ImVec2 a, b;
    ImU32 c;
  };
  std::vector<Strike> strikes;
  dl->PushTextureID(fonts.texture);
  for (const auto& line : lines) {
    float x0 = r.x + (r.width - line.width) * 0.5f * static_cast<float>(col);
    for (const auto& p : line.pieces) {
      const Fonts::Bake& bake = fonts.For(size, IsAscii(p.text));
      ImFont* f = Fonts::Face(bake, p.style.bold);
      bool fakeBold = p.style.bold && !bake.bold;
      ImVec2 pos{std::round(x0 + p.x), std::round(y)};
      const char* b = p.text.data();
      const char* e = b + p.text.size();
      int first = dl->VtxBuffer.Size;
      if (outline > 0.f) {
        ui::Color oc = kOutlineColor;
        oc.a *= p.style.color.a;
        constexpr float kDiag = 0.7071f;
        const ImVec2 dirs[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {kDiag, kDiag}, {-kDiag, kDiag}, {kDiag, -kDiag}, {-kDiag, -kDiag}};
        for (ImVec2 d : dirs) dl->AddText(f, size, {pos.x + d.x * outline, pos.y + d.y * outline}, ToIm(oc), b, e);
      }
      ImU32 c = ToIm(p.style.color);
      dl->AddText(f, size, pos, c, b, e);
      if (fakeBold) dl->AddText(f, size, {pos.x + 1.f, pos.y}, c, b, e);
      if (p.style.italic) {
        float baseline = pos.y + f->Ascent * size / f->FontSize;
        for (int i = first; i < dl->VtxBuffer.Size; ++i) {
          ImDrawVert& v = dl->VtxBuffer[i];
          v.pos.x += (baseline - v.pos.y) * kItalicSlant;
        }
      }
      if (p.style.strikethrough) {
        float sy = pos.y + size * 0.55f;
        strikes.push_back({{pos.x, sy}, {pos.x + p.width, sy}, c});
      }
    }
    y += lineH;
  }
  dl->PopTextureID();
  // Lines use the client atlas's white pixel, so they come after the glyphs' texture.
  for (const auto& s : strikes) dl->AddLine(s.a, s.b, s.c, std::max(1.f, size / 14.f));

  if (st.caret >= 0 && st.selectionStart >= 0 && st.selectionStart != st.caret) {
    // the selection, line by line, under a see-through band of the text's colour
    ui::CaretSpot a = ui::LocateCaret(lines, std::min(st.caret, st.selectionStart), measure);
    ui::CaretSpot b = ui::LocateCaret(lines, std::max(st.caret, st.selectionStart), measure);
    ui::Color band = st.caretColor;
    band.a *= kSelectionAlpha;
    for (int l = a.line; l <= b.line; ++l) {
      const ui::TextLine& line = lines[static_cast<size_t>(l)];
      float left = r.x + (r.width - line.width) * 0.5f * static_cast<float>(col);
      float top = r.y + (r.height - blockH) * 0.5f * static_cast<float>(row) + lineH * static_cast<float>(l);
      float x0 = left + (l == a.line ? a.x : 0.f), x1 = left + (l == b.line ? b.x : line.width);
      dl->AddRectFilled({x0, top}, {x1, top + size}, ToIm(band));
    }
  }
  if (st.caret >= 0 && std::fmod(ImGui::GetTime() * kCaretBlinkHz, 1.0) < 0.5) {
    ui::CaretSpot spot = ui::LocateCaret(lines, st.caret, measure);
    const ui::TextLine& line = lines[static_cast<size_t>(spot.line)];
    float x = r.x + (r.width - line.width) * 0.5f * static_cast<float>(col) + spot.x;
    float top = r.y + (r.height - blockH) * 0.5f * static_cast<float>(row) + lineH * static_cast<float>(spot.line);
    dl->AddLine({x + 1.f, top}, {x + 1.f, top + size}, ToIm(st.caretColor), std::max(1.f, size / 16.f));
  }
}

}  // namespace zv::client
