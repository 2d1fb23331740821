#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <set>

#include "app/client/ui/text_layout.h"
#include "app/client/ui/ui_draw.h"
#include "platform/core/app.h"
#include "platform/render/screen.h"
#include "platform/ui/ui.h"

namespace zv::client {
namespace {

// Ten units a character, twelve in bold.
float Mono(std::string_view s, const ui::TextStyle& st) {
  return static_cast<float>(ui::Utf8Length(s)) * (st.bold ? 12.f : 10.f);
}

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
  auto lines = LayoutText({{"hello world foo", plain}}, 100.f, true, Mono);
  EXPECT_EQ(LineTexts(lines), (std::vector<std::string>{"hello ", "world foo"}));
  EXPECT_FLOAT_EQ(lines[0].width, 50.f);  // the trailing space does not count
  EXPECT_FLOAT_EQ(lines[1].width, 90.f);

  EXPECT_EQ(LineTexts(LayoutText({{"hello world foo", plain}}, 100.f, false, Mono)),
            (std::vector<std::string>{"hello world foo"}));
  EXPECT_EQ(LineTexts(LayoutText({{"Goal\n+1000", plain}}, 0.f, true, Mono)), (std::vector<std::string>{"Goal", "+1000"}));
  EXPECT_EQ(LineTexts(LayoutText({{"a\n\nb", plain}}, 0.f, true, Mono)), (std::vector<std::string>{"a", "", "b"}));
  // A word wider than the box keeps a line of its own.
  EXPECT_EQ(LineTexts(LayoutText({{"ab abcdefghijkl cd", plain}}, 60.f, true, Mono)),
            (std::vector<std::string>{"ab ", "abcdefghijkl ", "cd"}));
  EXPECT_TRUE(LayoutText({}, 100.f, true, Mono).front().pieces.empty());
}

TEST(TextLayout, StyledRunsKeepTheirOwnWidths) {
  ui::TextStyle plain, bold;
  bold.bold = true;
  auto lines = LayoutText({{"Cooldown :", plain}, {" 25 ", bold}, {"/", plain}}, 0.f, true, Mono);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(lines[0].pieces.size(), 7u);  // "Cooldown", " ", ":", " ", "25", " ", "/"
  EXPECT_FLOAT_EQ(lines[0].width, 100.f + 4.f * 12.f + 10.f);
}

TEST(TextLayout, CaretSitsBetweenCharacters) {
  ui::TextStyle plain;
  auto lines = LayoutText({{"ab cd\nef", plain}}, 0.f, true, Mono);
  struct C {
    int index, line;
    float x;
  };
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
  static constexpr intptr_t kClientAtlas = 1, kUiAtlas = 2, kBallSprite = 3;

  UiDrawTest() : scope_(app_) {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = {1280.f, 720.f};
    io.DeltaTime = 1.f / 60.f;
    unsigned char* px;
    int w, h;
    io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    io.Fonts->SetTexID(reinterpret_cast<void*>(kClientAtlas));
    app_.Service<Screen>().SetSize(1280, 720);
    UiRenderer::Options opt;
    opt.upload = [](const unsigned char*, int, int) { return reinterpret_cast<void*>(kUiAtlas); };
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
      if (c.ElemCount) out.insert(reinterpret_cast<intptr_t>(c.TextureId));
    }
    return out;
  }

  App app_;
  AppScope scope_;
  std::unique_ptr<UiRenderer> renderer_;
  GameObject* canvas_ = nullptr;
};

TEST_F(UiDrawTest, PanelsAreScaledToTheWindow) {
  auto* panel = Add<ui::Image>("Panel", {0.f, 0.f, 960.f, 540.f});
  panel->color = ui::Color::Bytes(255, 0, 0);
  ImDrawList* dl = Frame();
  ASSERT_FALSE(dl->VtxBuffer.empty());
  float maxX = 0.f, maxY = 0.f;
  for (const auto& v : dl->VtxBuffer) {
    EXPECT_EQ(v.col, IM_COL32(255, 0, 0, 255));
    maxX = std::max(maxX, v.pos.x);
    maxY = std::max(maxY, v.pos.y);
  }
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
  if (std::filesystem::exists(UiRenderer::Options{}.boldFont)) EXPECT_TRUE(renderer_->hasBoldFont());
  EXPECT_TRUE(Textures(dl).count(kUiAtlas));
  auto colours = Colours(dl);
  EXPECT_TRUE(colours.count(IM_COL32(250, 159, 32, 255)));
  EXPECT_TRUE(colours.count(IM_COL32(255, 255, 255, 255)));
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
    if (c.ElemCount && std::abs(c.ClipRect.w - 200.f) < 0.01f) clipped = true;
  }
  EXPECT_TRUE(clipped);
  view->gameObject().AddComponent<ui::CanvasGroup>()->alpha = 0.f;
  dl = Frame();
  EXPECT_EQ(dl->VtxBuffer.size(), 0u);
}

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
  EXPECT_NEAR(maxX, 1050.f, 1.f);  // plus the anti-aliased fringe
  EXPECT_TRUE(Textures(dl).count(kUiAtlas));
}

}  // namespace
}  // namespace zv::client
