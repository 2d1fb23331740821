// A scene's declared references are checked once it is built, and a template's once it is
// instantiated outside a scene build; a release build logs each one missing and goes on.
#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/core/check.h"
#include "platform/core/reference_check.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

// Holds one single reference and one list, so a check of it goes through both Require and
// RequireEach. The counter shows whether Awake still runs after a failed check.
struct Striker : Component {
  Ref<GameObject> ball;
  std::vector<Ref<GameObject>> goals;
  int woke = 0;
  void Awake() override { ++woke; }
  void DeclareReferences(ReferenceCheck& refs) const override {
    refs.Require(ball, "ball");
    refs.RequireEach(goals, "goals");
  }
};

class SceneValidationTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so app must stay declared before the scope that refers
  // to it; the scope is then also destroyed first.
  SceneValidationTest() : app(test_support::QuietApp()), scope(app) {}
  App app;
  AppScope scope;
};

TEST_F(SceneValidationTest, CompleteSceneAndTemplatePassSilently) {
  app.RegisterTemplate("Striker", [](GameObject& o) { o.AddComponent<Striker>()->ball = o.scene().CreateObject("Ball"); });
  app.RegisterScene("Pitch", [](Scene& s) {
    auto* st = s.Instantiate("Striker");  // its goals are set after: the scene checks them
    st->GetComponent<Striker>()->goals = {Ref<GameObject>(s.CreateObject("Blue")), Ref<GameObject>(s.CreateObject("Red"))};
  });
  ASSERT_TRUE(app.LoadSceneNow("Pitch"));
  EXPECT_EQ(app.scene().ValidateReferences(), 0u);
  EXPECT_FALSE(app.log().Contains("check failed"));
}

TEST_F(SceneValidationTest, ReleaseLogsEveryMissingReferenceWithItsOwner) {
  if (ChecksFatal()) GTEST_SKIP() << "a debug build stops at the first (see CheckFatalTest)";
  app.RegisterScene("Pitch", [](Scene& s) {
    auto* st = s.CreateObject("Forward")->AddComponent<Striker>();
    // The first goal is set and the second is an empty Ref, so the log must name goals[1] and must
    // not mention goals[0]. The ball is left unset too.
    st->goals = {Ref<GameObject>(s.CreateObject("Blue")), Ref<GameObject>()};
  });
  ASSERT_TRUE(app.LoadSceneNow("Pitch"));
  EXPECT_TRUE(app.log().Contains("object 'Forward', component zv::(anonymous namespace)::Striker: reference 'ball' is not set"));
  EXPECT_TRUE(app.log().Contains("reference 'goals[1]' is not set"));
  EXPECT_FALSE(app.log().Contains("goals[0]"));
  EXPECT_EQ(app.scene().FindObjectOfType<Striker>()->woke, 1) << "the scene still runs";

  // Emptying the log leaves just what the instantiation below writes. The scene is already built
  // by then, so the template gets its own check, reported under the object name 'Lone'.
  app.log().ClearRecords();
  app.RegisterTemplate("Lone", [](GameObject& o) { o.AddComponent<Striker>(); });
  app.scene().Instantiate("Lone");
  EXPECT_TRUE(app.log().Contains("object 'Lone', component zv::(anonymous namespace)::Striker: reference 'ball'"));
}

}  // namespace
}  // namespace zv
