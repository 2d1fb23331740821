// ZV_CHECK as a debug build compiles it, and the engine's own checks: a programmer error
// stops the program with the object, component and message on stderr.
#define ZV_CHECKS_FATAL 1
#include "platform/core/check.h"

#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/core/reference_check.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

struct Keeper : Component {
  Ref<GameObject> ball;
  GameObject* goal = nullptr;
  void Save() { ZV_CHECK(ball, this, "no ball to save"); }
  void DeclareReferences(ReferenceCheck& refs) const override {
    refs.Require(ball, "ball");
    refs.Require(goal, "goal");
  }
};

class CheckFatalTest : public ::testing::Test {
 protected:
  CheckFatalTest() : app(test_support::QuietApp()), scope(app) { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  App app;
  AppScope scope;
};

TEST_F(CheckFatalTest, FailedCheckStopsWithSubjectAndMessage) {
  auto* keeper = app.scene().CreateObject("Keeper")->AddComponent<Keeper>();
  EXPECT_DEATH(keeper->Save(), "object 'Keeper', component zv::\\(anonymous namespace\\)::Keeper: no ball to save");
  keeper->ball = app.scene().CreateObject("Ball");
  keeper->Save();  // passes: no death
}

TEST_F(CheckFatalTest, StaleRefDereferenceStopsInEveryBuild) {
  // Not a mode of ZV_CHECK: dereferencing nothing has no value to go on with.
  GameObject* ball = app.scene().CreateObject("Ball");
  Ref<GameObject> ref(ball);
  EXPECT_EQ(ref->name(), "Ball");
  app.scene().Destroy(ball);
  app.Step(0.02);
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.get(), nullptr);
  EXPECT_DEATH((void)ref->name(), "Ref<zv::GameObject>: dereferenced after its target was removed");
  Ref<Keeper> unset;
  EXPECT_DEATH((void)(*unset).ball, "Ref<zv::\\(anonymous namespace\\)::Keeper>: dereferenced");
}

TEST_F(CheckFatalTest, SceneWithAMissingReferenceStopsADebugBuild) {
  if (!ChecksFatal()) GTEST_SKIP() << "a release build logs the missing reference (see SceneValidation tests)";
  app.RegisterScene("Pitch", [](Scene& s) {
    auto* k = s.CreateObject("Keeper")->AddComponent<Keeper>();
    k->ball = s.CreateObject("Ball");  // the goal is forgotten
  });
  EXPECT_DEATH(app.LoadSceneNow("Pitch"), "object 'Keeper', component .*Keeper: reference 'goal' is not set");
}

}  // namespace
}  // namespace zv
