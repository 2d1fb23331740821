/*
 * Checks text layout as plain functions with a fake measure, then checks the renderer by reading
 * the vertices, colours, textures and clip rectangles it leaves in a headless ImGui draw list. The
 * layout tests share Mono, whose round widths let expected values be added by hand. The drawing
 * tests put components on a canvas, call Frame and inspect the list it returns. That list belongs
 * to ImGui and is refilled by the next Frame, so numbers from an earlier frame must be copied out
 * first.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <set>

#include "platform/ui/text_layout.h"
#include "app/client/ui/ui_draw.h"
#include "platform/core/app.h"
#include "platform/render/screen.h"
#include "platform/ui/ui.h"

namespace zv::client {
namespace {

using ui::CaretSpot;
using ui::LayoutText;
using ui::LocateCaret;
using ui::TextLine;

// The outline colour of large text over the pitch.
ImU32 ToImOutline() { return ui::Color{0.05f, 0.07f, 0.12f, 0.85f}.PackABGR(); }

// Ten units a character, twelve in bold.
float Mono(std::string_view s, const ui::TextStyle& st) {
  return static_cast<float>(ui::Utf8Length(s)) * (st.bold ? 12.f : 10.f);
}

// Joins the pieces of a line, so a test can compare whole lines however finely words and spaces
// were split.
std::vector<std::string> LineTexts(const std::vector<TextLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) {
    std::string s;
    for (const auto& p : l.pieces) s += p.text;
    out.push_back(s);
  }
  return out;
}

TEST(TextLayout, WrapsAtWordsAndBreaksAtNewlines) {
  ui::TextStyle plain;
  // "hello world" would be 110 wide, over the 100 allowed, so the break falls after "hello ";
  // "world foo" is 90 and fits.
  auto lines = LayoutText({{"hello world foo", plain}}, 100.f, true, Mono);
  EXPECT_EQ(LineTexts(lines), (std::vector<std::string>{"hello ", "world foo"}));
  EXPECT_FLOAT_EQ(lines[0].width, 50.f);  // the trailing space does not count
  EXPECT_FLOAT_EQ(lines[1].width, 90.f);

  EXPECT_EQ(LineTexts(LayoutText({{"hello world foo", plain}}, 100.f, false, Mono)),
            (std::vector<std::string>{"hello world foo"}));
  // A width of 0 sets no limit even with wrapping on: newlines alone split these, and the empty
  // line between two newlines is kept.
  EXPECT_EQ(LineTexts(LayoutText({{"Goal\n+1000", plain}}, 0.f, true, Mono)), (std::vector<std::string>{"Goal", "+1000"}));
  EXPECT_EQ(LineTexts(LayoutText({{"a\n\nb", plain}}, 0.f, true, Mono)), (std::vector<std::string>{"a", "", "b"}));
  // A word wider than the box keeps a line of its own.
  EXPECT_EQ(LineTexts(LayoutText({{"ab abcdefghijkl cd", plain}}, 60.f, true, Mono)),
            (std::vector<std::string>{"ab ", "abcdefghijkl ", "cd"}));
  // Empty input still gives one line, without pieces; front() here and the caret test on empty
  // text both rely on it.
  EXPECT_TRUE(LayoutText({}, 100.f, true, Mono).front().pieces.empty());
}

TEST(TextLayout, StyledRunsKeepTheirOwnWidths) {
  ui::TextStyle plain, bold;
  bold.bold = true;
  auto lines = LayoutText({{"Cooldown :", plain}, {" 25 ", bold}, {"/", plain}}, 0.f, true, Mono);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].pieces.size(), 7u);  // "Cooldown", " ", ":", " ", "25", " ", "/"
  // Ten plain characters make 100, the four bold ones of " 25 " make 48 and the slash 10: 158 in
  // all, spaces inside the line included.
  EXPECT_FLOAT_EQ(lines[0].width, 100.f + 4.f * 12.f + 10.f);
}

TEST(TextLayout, CaretSitsBetweenCharacters) {
  ui::TextStyle plain;
  auto lines = LayoutText({{"ab cd\nef", plain}}, 0.f, true, Mono);
  struct C {
    int index, line;
    float x;
  };
  // The newline takes an index of its own: 5 is the end of "ab cd" at x 50, and 6 is already the
  // start of the second line. An index past the end, such as 99, lands where 8 does, after the
  // last character.
  for (C c : {C{0, 0, 0.f}, C{2, 0, 20.f}, C{4, 0, 40.f}, C{5, 0, 50.f}, C{6, 1, 0.f}, C{8, 1, 20.f}, C{99, 1, 20.f}}) {
    CaretSpot s = LocateCaret(lines, c.index, Mono);
    EXPECT_EQ(s.line, c.line) << c.index;
    EXPECT_FLOAT_EQ(s.x, c.x) << c.index;
  }
  auto empty = LayoutText({}, 100.f, true, Mono);
  EXPECT_FLOAT_EQ(LocateCaret(empty, 0, Mono).x, 0.f);
}

// A headless ImGui frame over a scene whose window is 1280 x 720 (two thirds of the reference).
class UiDrawTest : public ::testing::Test {
 protected:
  // Distinct integers dressed up as texture pointers, so Textures can tell which atlas or sprite a
  // command had bound.
  static constexpr intptr_t kClientAtlas = 1, kUiAtlas = 2, kBallSprite = 3;

  UiDrawTest() : scope_(app_) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Without a file name ImGui neither reads nor writes its settings file, so runs do not affect
    // one another.
    io.IniFilename = nullptr;
    io.DisplaySize = {1280.f, 720.f};
    io.DeltaTime = 1.f / 60.f;
    unsigned char* px;
    int w, h;
    // Asking for the pixels builds the default font atlas; no render backend is here to do it, and
    // a frame needs it built.
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<void*>(kClientAtlas));
    app_.Service<Screen>().SetSize(1280, 720);
    UiRenderer::Options opt;
    // Stands in for a texture upload: it keeps the atlas height, which later turns uv distances
    // into texels, and hands back a recognisable id.
    opt.upload = [this](const unsigned char*, int, int h) {
      atlasHeight_ = h;
      return reinterpret_cast<void*>(kUiAtlas);
    };
    renderer_ = std::make_unique<UiRenderer>(opt);
    canvas_ = app_.scene().CreateObject("Canvas");
    canvas_->AddComponent<ui::RectTransform>();
    canvas_->AddComponent<ui::Canvas>();
  }
  ~UiDrawTest() override { ImGui::DestroyContext(); }

  template <class T>
  T* Add(const std::string& name, ui::Rect r, GameObject* parent = nullptr) {
    GameObject* o = app_.scene().CreateObject(name, parent ? parent : canvas_);
    o->AddComponent<ui::RectTransform>()->Place({0.f, 0.f}, {r.x, r.y}, {r.width, r.height});
    return o->AddComponent<T>();
  }

  // Draws one frame and returns the background list's vertices and commands.
  ImDrawList* Frame() {
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    renderer_->DrawScene(app_.scene(), 1280, 720,
                         [](const std::string& name) -> void* {
                           // Just one name resolves; null for the others is how a test reaches the
                           // drawing of a missing sprite.
                           return name == "ball" ? reinterpret_cast<void*>(kBallSprite) : nullptr;
                         },
                         dl);
    ImGui::Render();
    return dl;
  }
  static std::set<ImU32> Colours(ImDrawList* dl) {
    std::set<ImU32> out;
    for (const auto& v : dl->VtxBuffer) out.insert(v.col);
    return out;
  }
  static std::set<intptr_t> Textures(ImDrawList* dl) {
    std::set<intptr_t> out;
    for (const auto& c : dl->CmdBuffer) {
      // A command without elements draws nothing, so its texture was bound but not used and must
      // not count.
      if (c.ElemCount) out.insert(reinterpret_cast<intptr_t>(c.TextureId));
    }
    return out;
  }

  // Order matters: scope_ needs app_ built first, and renderer_ is destroyed before both, while
  // the scene it gave its text measure to still exists.
  App app_;
  AppScope scope_;
  std::unique_ptr<UiRenderer> renderer_;
  GameObject* canvas_ = nullptr;
  int atlasHeight_ = 0;
};

TEST_F(UiDrawTest, PanelsAreScaledToTheWindow) {
  auto* panel = Add<ui::Image>("Panel", {0.f, 0.f, 960.f, 540.f});
  panel->color = ui::Color::Bytes(255, 0, 0);
  ImDrawList* dl = Frame();
  ASSERT_FALSE(dl->VtxBuffer.empty());
  float maxX = 0.f, maxY = 0.f;
  for (const auto& v : dl->VtxBuffer) {
    // Holds for every vertex, so a soft edge, whose outer vertices are transparent, would fail
    // here.
    EXPECT_EQ(v.col, IM_COL32(255, 0, 0, 255));
    maxX = std::max(maxX, v.pos.x);
    maxY = std::max(maxY, v.pos.y);
  }
  // The window is two thirds of the reference size: 960 becomes 640 and 540 becomes 360.
  EXPECT_NEAR(maxX, 640.f, 0.01f);
  EXPECT_NEAR(maxY, 360.f, 0.01f);
}

TEST_F(UiDrawTest, SpritesUseTheirTextureAndMissingOnesAPlaceholder) {
  auto* ball = Add<ui::Image>("Ball", {0.f, 0.f, 100.f, 100.f});
  ball->sprite = {"ball", {64.f, 64.f}};
  auto* gone = Add<ui::Image>("Gone", {200.f, 0.f, 100.f, 100.f});
  gone->sprite = {"no-such-picture", {}};
  ImDrawList* dl = Frame();
  EXPECT_TRUE(Textures(dl).count(kBallSprite));
  auto colours = Colours(dl);
  EXPECT_TRUE(colours.count(IM_COL32(255, 255, 255, 255)));  // the textured ball, untinted
  EXPECT_EQ(colours.size(), 2u);                             // and the tinted placeholder
}

TEST_F(UiDrawTest, TextUsesTheInterfaceFontsAndStrikesThrough) {
  auto* t = Add<ui::Text>("Name", {0.f, 0.f, 600.f, 60.f});
  t->text = "<color=#FA9F20>Red</color> <b>Bob</b>";
  ImDrawList* dl = Frame();
  // Depends on the machine: the bold font is demanded just where its default file is installed,
  // while the checks after it must hold either way.
  if (std::filesystem::exists(UiRenderer::Options{}.boldFont)) EXPECT_TRUE(renderer_->hasBoldFont());
  EXPECT_TRUE(Textures(dl).count(kUiAtlas));
  auto colours = Colours(dl);
  EXPECT_TRUE(colours.count(IM_COL32(250, 159, 32, 255)));
  EXPECT_TRUE(colours.count(IM_COL32(255, 255, 255, 255)));
  // Kept as a number, because the next Frame refills the list dl points to.
  size_t plainVerts = dl->VtxBuffer.size();
  t->SetStrikethrough(true);
  dl = Frame();
  EXPECT_GT(dl->VtxBuffer.size(), plainVerts);
  // The strike lines are drawn with the client atlas bound, after the glyphs.
  EXPECT_TRUE(Textures(dl).count(kClientAtlas));
}

TEST_F(UiDrawTest, MasksClipAndFadedGroupsDrawNothing) {
  auto* view = Add<ui::Image>("View", {0.f, 0.f, 300.f, 300.f});
  view->gameObject().AddComponent<ui::RectMask>();
  view->color = ui::Color::Bytes(0, 0, 255);
  Add<ui::Image>("Row", {0.f, 200.f, 300.f, 400.f}, &view->gameObject())->color = ui::Color::Bytes(0, 255, 0);
  ImDrawList* dl = Frame();
  bool clipped = false;
  for (const auto& c : dl->CmdBuffer) {
    // ClipRect holds left, top, right and bottom, so w is the bottom edge: the mask's 300 units
    // times two thirds is 200 pixels. The row itself reaches far below that.
    if (c.ElemCount && std::abs(c.ClipRect.w - 200.f) < 0.01f) clipped = true;
  }
  EXPECT_TRUE(clipped);
  view->gameObject().AddComponent<ui::CanvasGroup>()->alpha = 0.f;
  dl = Frame();
  // Zero for the whole frame, so the alpha set on the view must hide its child row as well.
  EXPECT_EQ(dl->VtxBuffer.size(), 0u);
}

// Extent of the vertices drawn in one colour.
struct Box {
  // Starts inside out, so the first matching vertex sets all four edges. If no vertex matches, the
  // box stays inverted.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
// Compares the whole colour, alpha included, which keeps outlines and other widgets out of the
// extent. A test that uses it should give its text a colour nothing else in the frame has.
Box BoxOf(ImDrawList* dl, ImU32 col) {
  Box b;
  for (const auto& v : dl->VtxBuffer) {
    if (v.col != col) continue;
    b.x0 = std::min(b.x0, v.pos.x);
    b.y0 = std::min(b.y0, v.pos.y);
    b.x1 = std::max(b.x1, v.pos.x);
    b.y1 = std::max(b.y1, v.pos.y);
  }
  return b;
}

TEST_F(UiDrawTest, ItalicsLeanRightAndUprightTextDoesNot) {
  if (!std::filesystem::exists(UiRenderer::Options{}.regularFont)) GTEST_SKIP() << "no DejaVu fonts";
  auto* t = Add<ui::Text>("Line", {0.f, 0.f, 1200.f, 100.f});
  t->text = "I";
  t->fontSize = 96.f;
  ImDrawList* dl = Frame();
  Box upright = BoxOf(dl, IM_COL32(255, 255, 255, 255));
  t->text = "<i>I</i>";
  dl = Frame();
  Box italic = BoxOf(dl, IM_COL32(255, 255, 255, 255));
  // the stem's top moves right by about a fifth of its height; its foot stays
  float h = upright.y1 - upright.y0;
  // A shear shows up as extra width: for a box 50 pixels high, between 7.5 and 12.5 pixels more.
  // It moves points sideways only, so the top edge below must stay where it was.
  EXPECT_NEAR((italic.x1 - italic.x0) - (upright.x1 - upright.x0), 0.2f * h, 0.05f * h);
  EXPECT_NEAR(italic.y0, upright.y0, 0.5f);
}

TEST_F(UiDrawTest, LargeTitlesComeFromALargeBakeAndFitOrOutlineAsTheyShould) {
  if (!std::filesystem::exists(UiRenderer::Options{}.regularFont)) GTEST_SKIP() << "no DejaVu fonts";
  // a 220-unit countdown over the pitch: drawn from a bake at least its size, so a glyph
  // covers as many atlas texels as window pixels, or more
  auto* big = Add<ui::Text>("CountDown", {0.f, 0.f, 900.f, 300.f});
  big->text = "3";
  big->fontSize = 220.f;
  ImDrawList* dl = Frame();
  EXPECT_GT(renderer_->bakeCount(), 3);
  const ImDrawVert* a = nullptr;
  const ImDrawVert* c = nullptr;
  // Relies on the list holding quads of four vertices, where the first is the top left corner and
  // the third the bottom right. The white test passes over the outline's quads, and the last white
  // quad is the one kept.
  for (int i = 0; i + 2 < dl->VtxBuffer.Size; i += 4) {
    if (dl->VtxBuffer[i].col == IM_COL32(255, 255, 255, 255)) {
      a = &dl->VtxBuffer[i];
      c = &dl->VtxBuffer[i + 2];
    }
  }
  ASSERT_NE(a, nullptr);
  float pxHigh = c->pos.y - a->pos.y;
  EXPECT_GT(pxHigh, 90.f);  // 220 units at 720 lines: about 147 pixels for the line
  // uv runs from 0 to 1 over the atlas, so 0.1 of an atlas 2000 high would be 200 texels. Fewer
  // texels than pixels means stretching; the 0.97 leaves a little for rounding.
  float texelsHigh = (c->uv.y - a->uv.y) * static_cast<float>(atlasHeight_);
  EXPECT_GE(texelsHigh, pxHigh * 0.97f) << "a small bake scaled up: blurred";
  // over the pitch it has a dark outline; on a panel it does not
  auto outlined = [&](ImDrawList* d) {
    for (const auto& v : d->VtxBuffer) {
      // Alpha is the top byte, and the mask drops it, so an outline counts however faded it is
      // drawn.
      if ((v.col & 0x00FFFFFF) == (ToImOutline() & 0x00FFFFFF)) return true;
    }
    return false;
  };
  EXPECT_TRUE(outlined(dl));
  // Index 0 puts the panel before the title among the canvas's children, so it is drawn beneath.
  // The title itself is unchanged; what lies behind it decides the outline.
  Add<ui::Image>("Panel", {0.f, 0.f, 900.f, 300.f})->gameObject().transform().SetSiblingIndex(0);
  dl = Frame();
  EXPECT_FALSE(outlined(dl));
  // a button label too wide for its button is drawn smaller, inside it
  auto* label = Add<ui::Text>("Label", {1000.f, 500.f, 200.f, 60.f});
  label->text = "Leave the match";
  label->fontSize = 40.f;
  label->wrap = false;
  label->color = ui::Color::Bytes(0, 255, 0);
  dl = Frame();
  Box b = BoxOf(dl, IM_COL32(0, 255, 0, 255));
  // The button's 200 units are 133.3 pixels in this window and its left edge is at 666.7; one
  // pixel of slack is allowed on each check. Green sets the label apart from the white title still
  // on the canvas.
  EXPECT_LE(b.x1 - b.x0, 200.f * 720.f / 1080.f + 1.f);
  EXPECT_GE(b.x0, 1000.f * 720.f / 1080.f - 1.f);
}

TEST_F(UiDrawTest, TextOverThePitchIsOutlinedFromPopupSizeUp) {
  if (!std::filesystem::exists(UiRenderer::Options{}.regularFont)) GTEST_SKIP() << "no DejaVu fonts";
  struct Case {
    const char* name;
    float size;
    bool outlined;
  };
  // The last two cases bracket the limit: 40 is outlined and 28 is not, so it lies above 28 and no
  // higher than 40.
  const Case cases[] = {
      {"an award popup's line", 54.f, true},
      {"a large message", 40.f, true},
      {"a small label stays plain", 28.f, false},
  };
  for (const Case& c : cases) {
    auto* t = Add<ui::Text>(c.name, {100.f, 100.f, 800.f, 200.f});
    t->text = "Player1 Scored..!!";
    t->fontSize = c.size;
    ImDrawList* dl = Frame();
    bool outlined = false;
    for (const auto& v : dl->VtxBuffer) outlined |= (v.col & 0x00FFFFFF) == (ToImOutline() & 0x00FFFFFF);
    EXPECT_EQ(outlined, c.outlined) << c.name;
    // Switched off, not left in the scene: the outline of the 54 label would otherwise be found
    // again in the frame for the 28 one.
    t->gameObject().SetActive(false);
  }
}

TEST_F(UiDrawTest, TheSceneLaysOutWithTheFontsItIsDrawnWith) {
  auto& ui = app_.scene().System<ui::UiSystem>();
  // No measure is set until something is drawn. Drawing gives the system the renderer's own, so
  // lines break by the same widths the glyphs are drawn with.
  EXPECT_FALSE(ui.textMeasure());
  Frame();
  ASSERT_TRUE(ui.textMeasure());
  ui::TextStyle plain;
  EXPECT_FLOAT_EQ(ui.textMeasure()("Goal!", plain, 40.f), renderer_->Measure("Goal!", plain, 40.f));
  EXPECT_GT(renderer_->Measure("Goal!", plain, 40.f), 0.f);
  // a renderer that is gone leaves the estimate behind, not a dangling measure
  renderer_.reset();
  EXPECT_FLOAT_EQ(ui.textMeasure()("Goal!", plain, 40.f), ui::EstimateTextWidth("Goal!", plain, 40.f));
}

// Has no behaviour; it is there to own the immediate callback.
class Marker : public Component {};

TEST_F(UiDrawTest, ImmediateCommandsDrawInWindowPixels) {
  GameObject* hud = app_.scene().CreateObject("HUD");
  auto* owner = hud->AddComponent<Marker>();
  app_.scene().System<ui::ImmediateGui>().Register(*owner, [](ui::ImmediateGui& g) {
    g.DrawTexture({1000.f, 600.f, 50.f, 50.f}, ui::Sprite{"nothing", {}}, ui::Color::Bytes(0, 255, 255));
    g.Label({10.f, 10.f, 300.f, 30.f}, "16.7 ms (60 fps)", {20.f, ui::Color::Bytes(0, 255, 255)});
  });
  ImDrawList* dl = Frame();
  float maxX = 0.f;
  for (const auto& v : dl->VtxBuffer) maxX = std::max(maxX, v.pos.x);
  // 1000 + 50 stays 1050. Scaled like the canvas it would end at 700.
  EXPECT_NEAR(maxX, 1050.f, 1.f);  // plus the anti-aliased fringe
  EXPECT_TRUE(Textures(dl).count(kUiAtlas));
}

}  // namespace
}  // namespace zv::client
