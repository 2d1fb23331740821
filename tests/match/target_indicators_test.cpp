// The target markers over the camera picture: an on-screen marker's label above its icon,
// shifted left by the name's length; an off-screen target's edge arrow with its label and
// small icon pulled in from the edge by up to 50 pixels, the icon under the label.
#include <gtest/gtest.h>

#include <cmath>

#include "match/game_controller.h"
#include "match/hud_manager.h"
#include "match_fixture.h"
#include "platform/core/app.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"

namespace zv::game {
namespace {

using namespace test;

class TargetIndicators : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.Start());
    ASSERT_TRUE(WaitForPlay(h));
    h.With(0, [&] {
      Scene& s = App::Current()->scene();
      target = s.CreateObject("Marked");
      info.m_Target.Reset(target);
      info.m_Text = "Marked";
      info.m_Icon = {"icon", {64.f, 64.f}};
      info.isPalpitin = false;
      info.Arrow.ArrowIcon = {"arrow", {32.f, 32.f}};
      HUDManager::Instance()->CreateHud(&info);
      const Screen& sc = App::Current()->Service<Screen>();
      screen = {static_cast<float>(sc.width()), static_cast<float>(sc.height())};
      return 0;
    });
  }
  void TearDown() override {
    h.With(0, [&] {
      if (HUDManager* m = HUDManager::Instance()) m->RemoveHud(&info);
      return 0;
    });
  }
  // Puts the marked object `ahead` metres along the camera's view (negative: behind it)
  // and `side` metres to its right, and draws one pass.
  std::vector<HUDMark> MarksAt(float ahead, float side) {
    return h.With(0, [&] {
      Camera* cam = MainCamera(App::Current()->scene());
      const Transform& ct = cam->transform();
      target->transform().SetPosition(ct.position() + ct.forward() * ahead + ct.right() * side);
      std::vector<HUDMark> out;
      for (const HUDMark& m : HUDManager::Instance()->Draw(screen, 0.f)) {
        if (m.target == "Marked") out.push_back(m);
      }
      return out;
    });
  }
  MatchHarness h{Options(2)};
  GameObject* target = nullptr;
  HUDInfo info;
  Vec2 screen{0.f};
};

TEST_F(TargetIndicators, AnOnScreenLabelSitsAboveItsIconShiftedByTheNamesLength) {
  const auto marks = MarksAt(40.f, 0.f);
  ASSERT_EQ(marks.size(), 1u);
  const HUDMark& m = marks[0];
  EXPECT_FALSE(m.arrow);
  // Beyond 10 m a decreasing icon's factor is 0.64.
  EXPECT_NEAR(m.labelRect.x, m.position.x - 6.f, 1e-3f) << "\"Marked\" has six characters";
  EXPECT_NEAR(m.labelRect.y, m.position.y - 0.64f - 35.f, 1e-3f);
  EXPECT_EQ(m.labelRect.width, 300.f);
  EXPECT_EQ(m.labelRect.height, 60.f) << "a label with its distance";
}

TEST_F(TargetIndicators, AnEdgeArrowsLabelAndIconArePulledInFromTheEdgeNotOverTheArrow) {
  for (float side : {-30.f, 30.f}) {
    SCOPED_TRACE(side);
    const auto marks = MarksAt(-5.f, side);  // behind the camera, to one side
    ASSERT_EQ(marks.size(), 2u);
    const HUDMark& arrow = marks[0];
    const HUDMark& icon = marks[1];
    ASSERT_TRUE(arrow.arrow);
    ASSERT_FALSE(icon.arrow);
    const Vec2 centre{std::floor(screen.x / 2.f), std::floor(screen.y / 2.f)};
    auto margin = [](float pivot, float middle) {
      const float m = std::min(std::abs(middle - pivot), 50.f);
      return pivot + 25.f >= middle ? -m : m;
    };
    const Vec2 at{arrow.position.x + margin(arrow.position.x, centre.x), arrow.position.y + margin(arrow.position.y, centre.y)};
    // The screen's own size is the reference: the scale is 1.
    EXPECT_NEAR(icon.labelRect.x, at.x, 1e-3f);
    EXPECT_NEAR(icon.labelRect.y, at.y, 1e-3f);
    EXPECT_EQ(icon.labelRect.width, 300.f);
    EXPECT_EQ(icon.labelRect.height, 75.f);
    // The small icon's top left corner 20 px under the label's, 25 px square.
    EXPECT_NEAR(icon.position.x - icon.size.x / 2.f, at.x, 1e-3f);
    EXPECT_NEAR(icon.position.y - icon.size.y / 2.f, at.y + 20.f, 1e-3f);
    EXPECT_EQ(icon.size, Vec2(25.f));
    EXPECT_GT(glm::length(at - arrow.position), 20.f) << "the label sits on the arrow";
  }
}

}  // namespace
}  // namespace zv::game
