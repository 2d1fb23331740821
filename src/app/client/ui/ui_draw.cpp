#include "app/client/ui/ui_draw.h"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "app/client/ui/text_layout.h"
#include "platform/core/scene.h"
#include "platform/ui/ui_system.h"

namespace zv::client {
namespace {

// Tint of a picture whose sprite name is not in the art library, so that gaps show.
constexpr ui::Color kMissingSpriteTint{0.8f, 0.75f, 0.85f, 1.f};
// The caret blinks at this many cycles per second.
constexpr double kCaretBlinkHz = 1.0;
// Latin, Latin-1, general punctuation, arrows and the maths block (°, ∞, ×, …).
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2000, 0x206F, 0x2190, 0x21FF, 0x2200, 0x22FF, 0x25A0, 0x25FF, 0};

ImU32 ToIm(const ui::Color& c) { return c.PackABGR(); }
ImVec2 ToIm(Vec2 v) { return {v.x, v.y}; }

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
  if (aspect <= 0.f || r.width <= 0.f || r.height <= 0.f) return r;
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
  if (tex) dl->PushTextureID(tex);
  ImVec2 white = ImGui::GetFontTexUvWhitePixel();
  int n = static_cast<int>(fan.size());
  dl->PrimReserve((n - 2) * 3, n);
  auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
  for (Vec2 p : fan) {
    ImVec2 pos{r.x + p.x * r.width, r.y + p.y * r.height};
    dl->PrimWriteVtx(pos, tex ? ImVec2{p.x, p.y} : white, col);
  }
  for (int i = 1; i + 1 < n; ++i) {
    dl->PrimWriteIdx(base);
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  if (tex) dl->PopTextureID();
}

}  // namespace

UiRenderer::UiRenderer() : UiRenderer(Options{}) {}
UiRenderer::UiRenderer(Options options) : options_(std::move(options)) {
  if (!options_.upload) options_.upload = UploadGl;
}
UiRenderer::~UiRenderer() = default;

void UiRenderer::EnsureFonts() {
  if (fontsReady_) return;
  fontsReady_ = true;
  atlas_ = std::make_unique<ImFontAtlas>();
  ImFontConfig cfg;
  cfg.OversampleH = 2;
  cfg.OversampleV = 1;
  std::error_code ec;
  if (std::filesystem::exists(options_.regularFont, ec)) {
    regular_ = atlas_->AddFontFromFileTTF(options_.regularFont.c_str(), options_.bakeSize, &cfg, kGlyphRanges);
  }
  if (regular_ && std::filesystem::exists(options_.boldFont, ec)) {
    bold_ = atlas_->AddFontFromFileTTF(options_.boldFont.c_str(), options_.bakeSize, &cfg, kGlyphRanges);
  }
  if (!regular_) {
    ImFontConfig def;
    def.SizePixels = 13.f;
    regular_ = atlas_->AddFontDefault(&def);
    bold_ = nullptr;
  }
  unsigned char* px = nullptr;
  int w = 0, h = 0;
  atlas_->GetTexDataAsRGBA32(&px, &w, &h);
  atlasTexture_ = options_.upload(px, w, h);
  atlas_->SetTexID(atlasTexture_);
  atlas_->ClearTexData();
}

void UiRenderer::Draw(UiFrame& frame) {
  DrawScene(frame.app.scene(), frame.width, frame.height, frame.texture, ImGui::GetBackgroundDrawList());
}

void UiRenderer::DrawScene(Scene& scene, int width, int height, const std::function<void*(const std::string&)>& texture,
                           ImDrawList* dl) {
  EnsureFonts();
  Vec2 window{static_cast<float>(width), static_cast<float>(height)};
  auto& ui = scene.System<ui::UiSystem>();
  ui::DrawList list = ui::BuildDrawList(ui);
  for (const auto& item : list.items) DrawItem(dl, item, list.scale, window, texture);
  auto& gui = scene.System<ui::ImmediateGui>();
  gui.RunPass();
  for (const auto& cmd : gui.commands()) DrawCommand(dl, cmd, window, texture);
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
    DrawRuns(dl, item.runs, r, item.fontSize * scale, item.alignment, item.wrap, item.lineSpacing, item.caret,
             item.color);
  }
  dl->PopClipRect();
}

void UiRenderer::DrawCommand(ImDrawList* dl, const ui::ImmediateCommand& cmd, Vec2 window,
                             const std::function<void*(const std::string&)>& texture) {
  dl->PushClipRect({0.f, 0.f}, ToIm(window), true);
  if (cmd.kind == ui::ImmediateCommand::Kind::Texture) {
    void* tex = cmd.sprite.empty() || !texture ? nullptr : texture(cmd.sprite.name);
    ui::Color c = tex ? cmd.color : cmd.color * kMissingSpriteTint;
    float a = glm::radians(cmd.angleDegrees);
    float cs = std::cos(a), sn = std::sin(a);
    auto rot = [&](Vec2 p) {
      Vec2 d = p - cmd.pivot;
      return ToIm(cmd.pivot + Vec2{d.x * cs - d.y * sn, d.x * sn + d.y * cs});
    };
    const ui::Rect& r = cmd.rect;
    ImVec2 p1 = rot({r.x, r.y}), p2 = rot({r.xMax(), r.y}), p3 = rot({r.xMax(), r.yMax()}), p4 = rot({r.x, r.yMax()});
    if (tex) {
      dl->AddImageQuad(tex, p1, p2, p3, p4, {0, 0}, {1, 0}, {1, 1}, {0, 1}, ToIm(c));
    } else {
      dl->AddQuadFilled(p1, p2, p3, p4, ToIm(c));
    }
  } else {
    ui::TextStyle base{cmd.style.color, cmd.style.bold, false, false};
    auto runs = cmd.style.richText ? ui::ParseRichText(cmd.text, base) : std::vector<ui::TextRun>{{cmd.text, base}};
    DrawRuns(dl, runs, cmd.rect, cmd.style.fontSize, cmd.style.alignment, cmd.style.wrap, 1.f, -1, cmd.style.color);
  }
  dl->PopClipRect();
}

void UiRenderer::DrawRuns(ImDrawList* dl, const std::vector<ui::TextRun>& runs, const ui::Rect& r, float size,
                          ui::TextAnchor align, bool wrap, float lineSpacing, int caret, const ui::Color& caretColor) {
  if (size <= 0.f) return;
  auto fontFor = [&](const ui::TextStyle& s) { return s.bold && bold_ ? bold_ : regular_; };
  MeasureFn measure = [&](std::string_view text, const ui::TextStyle& s) {
    ImFont* f = fontFor(s);
    float w = f->CalcTextSizeA(size, FLT_MAX, 0.f, text.data(), text.data() + text.size()).x;
    return s.bold && !bold_ ? w + 1.f : w;
  };
  auto lines = LayoutText(runs, r.width, wrap, measure);
  float lineH = size * lineSpacing;
  float blockH = lineH * static_cast<float>(lines.size());
  int col = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
  float y = r.y + (r.height - blockH) * 0.5f * static_cast<float>(row);

  struct Strike {
    ImVec2 a, b;
    ImU32 c;
  };
  std::vector<Strike> strikes;
  dl->PushTextureID(atlasTexture_);
  for (const auto& line : lines) {
    float x0 = r.x + (r.width - line.width) * 0.5f * static_cast<float>(col);
    for (const auto& p : line.pieces) {
      ImU32 c = ToIm(p.style.color);
      ImFont* f = fontFor(p.style);
      ImVec2 pos{std::round(x0 + p.x), std::round(y)};
      const char* b = p.text.data();
      const char* e = b + p.text.size();
      dl->AddText(f, size, pos, c, b, e);
      if (p.style.bold && !bold_) dl->AddText(f, size, {pos.x + 1.f, pos.y}, c, b, e);
      if (p.style.strikethrough) {
        float sy = pos.y + size * 0.55f;
        strikes.push_back({{pos.x, sy}, {pos.x + p.width, sy}, c});
      }
    }
    y += lineH;
  }
  dl->PopTextureID();
  // Lines use the client atlas's white pixel, so they come after the glyphs' texture.
  for (const auto& st : strikes) dl->AddLine(st.a, st.b, st.c, std::max(1.f, size / 14.f));

  if (caret >= 0 && std::fmod(ImGui::GetTime() * kCaretBlinkHz, 1.0) < 0.5) {
    CaretSpot spot = LocateCaret(lines, caret, measure);
    const TextLine& line = lines[static_cast<size_t>(spot.line)];
    float x = r.x + (r.width - line.width) * 0.5f * static_cast<float>(col) + spot.x;
    float top = r.y + (r.height - blockH) * 0.5f * static_cast<float>(row) + lineH * static_cast<float>(spot.line);
    dl->AddLine({x + 1.f, top}, {x + 1.f, top + size}, ToIm(caretColor), std::max(1.f, size / 16.f));
  }
}

}  // namespace zv::client
