// The small cosmetic behaviours, each with the numbers it is told by.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/cosmetics/facing.h"
#include "frontend/cosmetics/pointer_feedback.h"
#include "frontend/cosmetics/timed_effects.h"
#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

constexpr double kDt = 1.0 / 60.0;

class CosmeticsTest : public ::testing::Test {
 protected:
  CosmeticsTest() : app(test_support::QuietApp()), scope(app) {
    app.RegisterScene("S", [](Scene&) {});
    app.LoadSceneNow("S");
  }
  GameObject* Make(const char* name) { return app.scene().CreateObject(name); }
  App app;
  AppScope scope;
};

TEST_F(CosmeticsTest, ButtonScaleShrinksWhileHeldAndOnlyWhenPressable) {
  GameObject* go = Make("button");
  auto* button = go->AddComponent<ui::Button>();
  auto* scale = go->AddComponent<ButtonScale>();
  app.Step(kDt);
  EXPECT_FLOAT_EQ(scale->scaleDamping, 20.f) << "set at creation";
  scale->OnPointerDown({});
  app.Step(kDt);
  const float afterOne = go->transform().localScale().x;
  EXPECT_LT(afterOne, 1.f) << "mid-motion after one frame";
  EXPECT_GT(afterOne, 0.9f);
  app.Advance(0.5, kDt);
  EXPECT_NEAR(go->transform().localScale().x, 0.9f, 1e-3f);
  scale->OnPointerUp({});
  app.Advance(0.5, kDt);
  EXPECT_NEAR(go->transform().localScale().x, 1.f, 1e-3f);

  button->SetInteractable(false);
  scale->OnPointerDown({});
  EXPECT_FALSE(scale->isMouseDown) << "a disabled button does not answer";
  button->SetInteractable(true);
  scale->OnPointerDown({});
  app.Advance(0.5, kDt);
  scale->SetEnabled(false);
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 1.f) << "switched off: back to full size";
}

TEST_F(CosmeticsTest, ImageLoopCyclesItsSpritesAndWraps) {
  GameObject* go = Make("loop");
  auto* img = go->AddComponent<ui::Image>();
  go->SetActive(false);
  auto* loop = go->AddComponent<ImageLoop>();
  loop->image.Reset(img);
  loop->delay = 0.1f;
  for (const char* n : {"a", "b", "c"}) loop->sprites.push_back(ui::Sprite{n, {8.f, 8.f}});
  go->SetActive(true);
  app.Step(kDt);
  EXPECT_EQ(img->sprite.name, "a") << "at once";
  std::string seen;
  for (int k = 0; k < 4; ++k) {
    app.Advance(0.1, 0.005);
    seen += img->sprite.name;
  }
  EXPECT_EQ(seen, "bcab");
  go->SetActive(false);
  const std::string held = img->sprite.name;
  app.Advance(0.5, 0.01);
  EXPECT_EQ(img->sprite.name, held) << "switched off, it holds";
}

TEST_F(CosmeticsTest, StartDelayedSwitchesOnThenGoesAndStopDelayEndsEmission) {
  GameObject* a = Make("a");
  a->SetActive(false);
  GameObject* starter = Make("starter");
  auto* sd = starter->AddComponent<StartDelayed>();
  sd->startDelay = 1.f;
  sd->gameObjects.emplace_back(a);
  GameObject* fx = Make("fx");
  auto* ps = fx->AddComponent<ParticleSystem>();
  fx->AddComponent<StopDelay>()->stopDelay = 0.5f;
  app.Step(kDt);
  EXPECT_TRUE(ps->isEmitting());
  app.Advance(0.6, kDt);
  EXPECT_FALSE(ps->isEmitting()) << "stopped after its delay";
  EXPECT_FALSE(a->activeSelf());
  app.Advance(0.5, kDt);
  EXPECT_TRUE(a->activeSelf()) << "switched on after 1 s";
  app.Advance(4.8, kDt);
  EXPECT_NE(app.scene().Find("starter"), nullptr);
  app.Advance(0.3, kDt);
  EXPECT_EQ(app.scene().Find("starter"), nullptr) << "gone 5 s later";
}

TEST_F(CosmeticsTest, CircleWithLineDrawsItsRingFromTwentyDegrees) {
  GameObject* go = Make("ring");
  auto* line = go->AddComponent<LineRenderer>();
  auto* circle = go->AddComponent<CircleWithLine>();
  circle->segments = 4;
  circle->xradius = 2.f;
  circle->yradius = 1.f;
  app.Step(kDt);
  const auto& p = line->positions();
  ASSERT_EQ(p.size(), 5u);
  const float a = 20.f * 3.14159265f / 180.f;
  EXPECT_NEAR(p[0].x, std::sin(a) * 2.f, 1e-5f);
  EXPECT_NEAR(p[0].z, std::cos(a), 1e-5f);
  EXPECT_NEAR(p[1].x, std::sin(a + 3.14159265f / 2) * 2.f, 1e-5f);
  EXPECT_NEAR(p[4].x, p[0].x, 1e-4f) << "the ring closes";
  EXPECT_FALSE(line->useWorldSpace);
}

TEST_F(CosmeticsTest, LookAtCameraFacesTheCameraAndToggleShowsWhileHeld) {
  GameObject* cam = Make("cam");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();
  cam->transform().SetPosition({10, 0, 0});
  GameObject* sign = Make("sign");
  sign->AddComponent<LookAtCameraAlways>();
  app.Step(kDt);
  const Vec3 f = sign->transform().forward();
  EXPECT_NEAR(f.x, 1.f, 1e-4f);
  cam->transform().SetPosition({0, 0, -10});
  app.Step(kDt);
  EXPECT_NEAR(sign->transform().forward().z, -1.f, 1e-4f) << "follows the camera each frame";

  GameObject* hint = Make("hint");
  hint->SetActive(false);
  auto* toggle = Make("toggle")->AddComponent<GameobjectToggle>();
  toggle->gameObject.Reset(hint);
  toggle->OnPointerDown({});
  EXPECT_TRUE(hint->activeSelf());
  toggle->OnPointerUp({});
  EXPECT_FALSE(hint->activeSelf());
}

}  // namespace
}  // namespace zv::game
