// The small cosmetic behaviours, each with the numbers it is told by.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "frontend/cosmetics/character_fun.h"
#include "frontend/cosmetics/clip_players.h"
#include "frontend/cosmetics/facing.h"
#include "frontend/cosmetics/fades.h"
#include "frontend/cosmetics/performance_counter.h"
#include "frontend/cosmetics/pointer_feedback.h"
#include "frontend/cosmetics/timed_effects.h"
#include "platform/core/app.h"
#include "platform/core/transform.h"
#include "platform/audio/audio_source.h"
#include "platform/core/random.h"
#include "platform/render/animation.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/outline.h"
#include "platform/render/screen.h"
#include "platform/store/preferences_store.h"
#include "platform/ui/immediate_gui.h"
#include "platform/ui/input_field.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "support/quiet_app.h"

namespace zv::game {
namespace {

// Drives small visual and audio components by hand and checks the numbers they leave behind in
// transforms, materials, sprites, clips and labels. A test builds its objects in an empty scene,
// calls pointer or enable handlers directly where needed, and lets time pass through the app, so
// no real clock or input device takes part. Time is cumulative within a test: a second advance
// continues from where the first ended, so changing one duration shifts the later checks. The
// animation tests share a hop clip whose height tells which clip is playing and how far it has
// got.
constexpr double kDt = 1.0 / 60.0;

// Gives a test its own app with one empty scene already loaded, so objects and preferences from
// one test are not seen by the next.
class CosmeticsTest : public ::testing::Test {
 protected:
  CosmeticsTest() : app(test_support::QuietAppInFreshFolder()), scope(app) {
    app.RegisterScene("S", [](Scene&) {});
    app.LoadSceneNow("S");
  }
  GameObject* Make(const char* name, GameObject* parent = nullptr) { return app.scene().CreateObject(name, parent); }
  // Places a tagged camera. Components that look for the camera at creation need this called
  // before they are added.
  GameObject* MainCam(Vec3 at) {
    GameObject* cam = Make("cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    cam->transform().SetPosition(at);
    return cam;
  }
  // Must stay declared before the scope: members are built in this order and destroyed in reverse,
  // so the scope has a living app for its whole life.
  App app;
  AppScope scope;
};

// Follows the eased scale through press, release, a disabled button and a disabled component. The
// 1e-3 tolerance is a hundredth of the 0.1 travel between full and pressed size, since easing
// approaches its target gradually.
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
  // Held down for half a second first, so the scale is near 0.9 when the component is switched
  // off. Starting from full size, the last check would prove nothing. No frame runs after the
  // switch, so the reset has to happen inside SetEnabled.
  button->SetInteractable(true);
  scale->OnPointerDown({});
  app.Advance(0.5, kDt);
  scale->SetEnabled(false);
  EXPECT_FLOAT_EQ(go->transform().localScale().x, 1.f) << "switched off: back to full size";
}

TEST_F(CosmeticsTest, ImageLoopCyclesItsSpritesAndWraps) {
  GameObject* go = Make("loop");
  auto* img = go->AddComponent<ui::Image>();
  // Inactive while the image, delay and sprites are filled in, so the loop begins with its full
  // set when the object is switched on.
  go->SetActive(false);
  auto* loop = go->AddComponent<ImageLoop>();
  loop->image.Reset(img);
  loop->delay = 0.1f;
  for (const char* n : {"a", "b", "c"}) loop->sprites.push_back(ui::Sprite{n, {8.f, 8.f}});
  go->SetActive(true);
  app.Step(kDt);
  EXPECT_EQ(img->sprite.name, "a") << "at once";
  std::string seen;
  // Each pass covers one delay of 0.1 s in steps of 5 ms. Starting from "a", four passes show b,
  // c, a, b, so the third one proves the wrap.
  for (int k = 0; k < 4; ++k) {
    app.Advance(0.1, 0.005);
    seen += img->sprite.name;
  }
  EXPECT_EQ(seen, "bcab");
  go->SetActive(false);
  const std::string held = img->sprite.name;
  // Half a second is five delays. From "b", five more changes would end on "a", so a loop still
  // running could not pass by landing on the same sprite.
  app.Advance(0.5, 0.01);
  EXPECT_EQ(img->sprite.name, held) << "switched off, it holds";
}

// Running totals with the first frame included: about 0.62 s is past the 0.5 s stop but before the
// 1 s start, 1.12 s is past both, 5.92 s is just short of the removal at 6 s, and 6.22 s is beyond
// it.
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

// Four segments need five points, 90 degrees apart, the last repeating the first. With radii 2 and
// 1 the first lies at x = 2 sin 20° = 0.684, z = cos 20° = 0.940, and the second at x = 2 sin 110°
// = 1.879. The closing point is computed at 380 degrees, hence its looser tolerance.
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

TEST_F(CosmeticsTest, LookAtCameraFacesTheCameraAndAToggleShowsUntilClickedAgain) {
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
  GameObject* control = Make("toggle");
  auto* toggle = control->AddComponent<GameobjectToggle>();
  toggle->gameObject.Reset(hint);
  toggle->OnPointerClick({});
  EXPECT_TRUE(hint->activeSelf()) << "a click shows it";
  app.Step(kDt);
  EXPECT_TRUE(hint->activeSelf()) << "and it stays";
  toggle->OnPointerClick({});
  EXPECT_FALSE(hint->activeSelf()) << "the next click hides it";
  toggle->OnPointerClick({});
  control->SetActive(false);
  EXPECT_FALSE(hint->activeSelf()) << "it goes with its control";
}


// A clip that lifts the child "Model" to `peak` at half time and sets it down again.
AnimationClip Hop(const std::string& name, float length, float peak) {
  // The track finds its target by the path "Model", so an object playing this clip needs a child
  // of that name. Both end keys are zero, which makes a nonzero height a sign that the clip is
  // under way.
  return {name, length, WrapMode::Once,
          {{"Model", TrackProperty::LocalPosition, {{0.f, Vec3(0.f)}, {length / 2, {0.f, peak, 0.f}}, {length, Vec3(0.f)}}}}};
}

// Reads the local height, so where the root itself stands does not matter. The root must have a
// child named "Model".
float Height(GameObject* root) { return root->transform().Find("Model")->localPosition().y; }

TEST_F(CosmeticsTest, AlwaysRotateKeepsItsHeadingForEachMode) {
  GameObject* cam = MainCam({0, 5, -10});
  // Looks downwards on purpose, so the first case can tell a levelled heading from the camera's
  // raw one.
  cam->transform().SetRotation(LookRotation({1.f, -1.f, 1.f}));
  struct Case {
    const char* what;
    bool camForward, ai, axisX;
    Vec3 forward;
  };
  // Dropping the height from (1, -1, 1) leaves (1, 0, 1), whose length is √2. Normalised, x and z
  // are each 1/√2 = 0.7071.
  const float h = std::sqrt(0.5f);
  const Case cases[] = {
      {"along the camera's heading, level", true, false, false, {h, 0.f, h}},
      {"straight up", false, false, true, {0.f, 1.f, 0.f}},
      {"no rotation", false, false, false, {0.f, 0.f, 1.f}},
  };
  for (const Case& c : cases) {
    GameObject* go = Make("turner");
    // A tilt on all three axes whose forward matches none of the expected ones, so a component
    // that did nothing would fail every case.
    go->transform().SetRotation(Euler(30.f, 70.f, 10.f));
    auto* r = go->AddComponent<AlwaysRotate>();
    r->isCamForward = c.camForward;
    r->isAI = c.ai;
    r->isAxisX = c.axisX;
    app.Step(kDt);
    EXPECT_EQ(r->target.get(), cam) << c.what << ": the camera at creation";
    const Vec3 f = go->transform().forward();
    EXPECT_NEAR(f.x, c.forward.x, 1e-4f) << c.what;
    EXPECT_NEAR(f.y, c.forward.y, 1e-4f) << c.what;
    EXPECT_NEAR(f.z, c.forward.z, 1e-4f) << c.what;
    app.scene().Destroy(go);
    app.Step(kDt);
  }
}

TEST_F(CosmeticsTest, AlwaysRotateOnABotFacesTheBallLevelAndHoldsWithoutOne) {
  GameObject* bot = Make("bot");
  bot->transform().SetPosition({0, 1, 0});
  auto* r = bot->AddComponent<AlwaysRotate>();
  // With both flags set, the ball decides the heading rather than the camera.
  r->isCamForward = r->isAI = true;
  app.Step(kDt);
  EXPECT_NEAR(bot->transform().forward().z, 1.f, 1e-5f) << "no ball: it stays as it was";
  // Created after the component has already run a frame, so the target must be looked up later
  // than creation.
  GameObject* ball = Make("ball");
  ball->SetTag("Ball");
  // Seen from the bot the ball lies at (-8, 6, 0). Unlevelled, the forward would be (-0.8, 0.6,
  // 0); with the height left out it is (-1, 0, 0).
  ball->transform().SetPosition({-8, 7, 0});
  app.Step(kDt);
  EXPECT_EQ(r->target.get(), ball);
  Vec3 f = bot->transform().forward();
  EXPECT_NEAR(f.x, -1.f, 1e-4f) << "towards the ball, its height left out";
  EXPECT_NEAR(f.y, 0.f, 1e-4f);
  ball->transform().SetPosition({0, 3, -4});
  app.Step(kDt);
  f = bot->transform().forward();
  EXPECT_NEAR(f.z, -1.f, 1e-4f) << "it follows the ball every frame";
}

// Adds a menu model with two skins to the plain scene, wired to the touch area that spins the
// model and plays clips on it.
class CharacterFunTest : public CosmeticsTest {
 protected:
  // Two characters whose two clips hop to different heights, so the one played shows.
  void SetUp() override {
    for (int i = 0; i < 2; ++i) {
      GameObject* skin = Make(i == 0 ? "Skin0" : "Skin1", model);
      Make("Model", skin);
      auto* anim = skin->AddComponent<Animation>();
      // The peaks are 1 and 3 for the first character and 2 and 4 for the second, so one height
      // identifies both character and clip.
      anim->AddClip(Hop("Wave", 1.f, 1.f + static_cast<float>(i)));
      anim->AddClip(Hop("Jump", 1.f, 3.f + static_cast<float>(i)));
      fun->charAnims.push_back({"c" + std::to_string(i), Ref<Animation>(anim), {"Wave", "Jump"}, {}});
      skins.push_back(skin);
    }
    fun->character.Reset(model);
    fun->funAudio.Reset(Make("voice")->AddComponent<AudioSource>());
    app.Step(kDt);
  }
  // A press and release with app time between them and no drag. No frame follows the release, so
  // checks made straight afterwards see what OnPointerUp itself did.
  void Tap(double held) {
    fun->OnPointerDown({});
    app.Advance(held, 0.01);
    fun->OnPointerUp({});
  }
  // These initialisers run after the base constructor has loaded the scene and before SetUp uses
  // them, so creating objects here works.
  GameObject* model = Make("MenuCharacter");
  CharacterFun* fun = Make("TouchArea")->AddComponent<CharacterFun>();
  std::vector<GameObject*> skins;
};

TEST_F(CharacterFunTest, DragSpinsTheModelAndItSwingsBackWhenLetGo) {
  ui::PointerEventData e;
  e.delta = {30.f, 0.f};
  fun->OnPointerDown(e);
  fun->OnDrag(e);
  // The angle is read in the range 0 to 360, so a turn to the left appears as 360 minus its size:
  // a turn of 10 degrees reads as 350.
  const float turned = 30.f * 20.f * CharacterFun::kDegreesPerUnit;
  EXPECT_NEAR(model->transform().eulerAngles().y, 360.f - turned, 1e-2f) << "a drag right turns it left by the rule";
  app.Advance(0.2, kDt);
  EXPECT_NEAR(model->transform().eulerAngles().y, 360.f - turned, 1e-2f) << "held while dragging";
  fun->OnPointerUp(e);
  EXPECT_FALSE(fun->isMouseDrag);
  app.Step(kDt);
  const float y = model->transform().eulerAngles().y;
  EXPECT_GT(y, 360.f - turned + 0.5f) << "mid-swing back after one frame";
  EXPECT_LT(y, 359.9f);
  app.Advance(1.0, kDt);
  // Compares rotations by their dot product, which is 1 for equal ones. The y angle would not do
  // here, as it may read near 0 or near 360 at rest.
  EXPECT_NEAR(glm::dot(model->transform().rotation(), kIdentity), 1.f, 1e-4f) << "back at its resting pose";
  EXPECT_TRUE(skins[0]->GetComponent<Animation>()->isPlaying() == false) << "a long press plays nothing";
}

TEST_F(CharacterFunTest, TapPlaysAClipOfTheSelectedCharacterOnlyWhenQuick) {
  app.Service<PreferencesStore>().SetInt("SelectedCharacterIndex", 1);
  struct Case {
    double held;
    bool plays;
  };
  // A tap counts within a window: 5 ms is too short, 0.3 s too long and 50 ms fits. The fitting
  // case comes last because the height checks below need its clip still running.
  for (const Case c : {Case{0.005, false}, Case{0.3, false}, Case{0.05, true}}) {
    for (GameObject* s : skins) s->GetComponent<Animation>()->Stop();
    Tap(c.held);
    Animation* anim = skins[1]->GetComponent<Animation>();
    EXPECT_EQ(anim->isPlaying(), c.plays) << "held " << c.held;
    EXPECT_FALSE(skins[0]->GetComponent<Animation>()->isPlaying()) << "never the unselected one";
    EXPECT_EQ(fun->timer, 0.f);
    EXPECT_FALSE(fun->isMouseEnter);
  }
  // The clip began at the release and lasts 1 s, so half a second later it is at its peak, 2 or 4
  // for the second character. Another 0.6 s takes it past the end.
  app.Advance(0.5, 0.01);
  const float peak = Height(skins[1]);
  EXPECT_TRUE(std::abs(peak - 2.f) < 0.05f || std::abs(peak - 4.f) < 0.05f) << "at the top of one of its two hops: " << peak;
  app.Advance(0.6, 0.01);
  EXPECT_NEAR(Height(skins[1]), 0.f, 1e-4f) << "and down again";

  std::set<std::string> played;
  // The pick is random, so it is repeated. If both clips are equally likely, forty taps giving
  // just one of them is a chance of 1 in 2^39.
  for (int k = 0; k < 40; ++k) {
    Tap(0.05);
    played.insert(skins[1]->GetComponent<Animation>()->currentState()->name());
  }
  EXPECT_EQ(played.size(), 2u) << "either clip may come";
  fun->canAnimate = false;
  // Stops what the last tap started; otherwise that clip would be taken for one played in spite of
  // canAnimate.
  skins[1]->GetComponent<Animation>()->Stop();
  Tap(0.05);
  EXPECT_FALSE(skins[1]->GetComponent<Animation>()->isPlaying());
}

TEST_F(CosmeticsTest, FinalAnimsPlaysRandomClipsOneAfterAnother) {
  GameObject* ch = Make("character");
  Make("Model", ch);
  auto* anim = ch->AddComponent<Animation>();
  anim->AddClip(Hop("FinalAnim01", 1.0f, 1.f));
  anim->AddClip(Hop("FinalAnim02", 0.5f, 2.f));
  anim->AddClip(Hop("FinalAnim03", 2.0f, 3.f));
  auto* fa = ch->AddComponent<FinalAnims>();
  app.Step(kDt);
  EXPECT_EQ(fa->animation.get(), anim);
  fa->PlayFinalAnimation();
  std::set<std::string> seen;
  // Thirty rounds give each of the three clips ample chance to come up. With even, independent
  // picks, one would be missed about once in 64,000 runs.
  for (int k = 0; k < 30; ++k) {
    AnimationState* s = anim->currentState();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->enabled) << "a final animation is always running";
    seen.insert(s->name());
    // Subtracts the state's own time because the previous round ran slightly past its clip's end,
    // and the new clip may already have used some of that.
    app.Advance(s->length() / 2 - s->time, 0.01);
    EXPECT_GT(Height(ch), 0.5f) << s->name() << " shows mid-hop";
    // The extra 15 ms carries playback over the end, so the next round finds the following clip.
    // Stopping exactly at the end could leave the old one current.
    app.Advance(s->length() / 2 + 0.015, 0.01);
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(CosmeticsTest, FinalAnimClipsMoveANestedModelAndLeaveItAtRest) {
  GameObject* ch = Make("character");
  Transform& model = Make("Model", Make("Skin3", ch))->transform();
  auto* anim = ch->AddComponent<Animation>();
  for (AnimationClip& c : FinalAnimClips({"Skin3/Model"})) anim->AddClip(std::move(c));
  // Sums the distance from rest in position, scale and rotation, so a clip may move the model in
  // whichever way it likes. The absolute value is needed because a quaternion and its negative are
  // the same rotation.
  auto offRest = [&] {
    return glm::length(model.localPosition()) + glm::length(model.localScale() - Vec3(1.f)) +
           (1.f - std::abs(glm::dot(model.localRotation(), kIdentity)));
  };
  for (const char* name : {"FinalAnim01", "FinalAnim02", "FinalAnim03"}) {
    ASSERT_TRUE(anim->Play(name));
    const float length = anim->State(name)->length();
    app.Advance(length * 0.3, 0.01);
    EXPECT_GT(offRest(), 0.05f) << name << " moves the model under its skin";
    // Together with the 30% before, this reaches 1.3 clip lengths, well past the end.
    app.Advance(length, 0.01);
    EXPECT_LT(offRest(), 1e-3f) << name << " ends at the rest pose";
  }
}

TEST_F(CosmeticsTest, ResetAnimationPlaysItsGoalClipThenRemovesItsObject) {
  GameObject* fx = Make("fx");
  Make("Model", fx);
  fx->SetActive(false);
  fx->AddComponent<Animation>()->AddClip(Hop(ResetAnimation::kClip, 1.2f, 2.f));
  fx->AddComponent<ResetAnimation>();
  Ref<GameObject> alive(fx);
  // Longer than the 1.2 s clip, so one running while hidden would already have finished and
  // removed the object.
  app.Advance(2.0, kDt);
  EXPECT_TRUE(alive) << "nothing happens before it is shown";
  fx->SetActive(true);
  app.Advance(0.6, 0.01);
  EXPECT_NEAR(Height(fx), 2.f, 0.05f) << "half way through the clip";
  // Brings the clip to 1.15 s, just short of its end; the next 0.1 s crosses 1.2 s.
  app.Advance(0.55, 0.01);
  EXPECT_TRUE(alive);
  app.Advance(0.1, 0.01);
  EXPECT_FALSE(alive) << "gone at the clip's end";
}

TEST_F(CosmeticsTest, ResetMainMenuAnimShowsTheFirstPoseWhenItComesBackMidClip) {
  GameObject* ch = Make("menuCharacter");
  Make("Model", ch);
  auto* anim = ch->AddComponent<Animation>();
  // Starts at 0.5 rather than 0 and ends at 3, so the first pose can be told from both an
  // untouched model and a finished clip.
  AnimationClip lift{"Idle", 1.f, WrapMode::Once,
                     {{"Model", TrackProperty::LocalPosition, {{0.f, {0.f, 0.5f, 0.f}}, {1.f, {0.f, 3.f, 0.f}}}}}};
  anim->AddClip(lift);
  auto* reset = ch->AddComponent<ResetMainMenuAnim>();
  app.Step(kDt);
  EXPECT_FALSE(reset->play);
  anim->Play("Idle");
  app.Advance(0.5, 0.01);
  EXPECT_TRUE(reset->play) << "mid-clip";
  EXPECT_GT(Height(ch), 1.5f);
  // Off and on again with no frame between, so the rewind must happen within these two calls.
  ch->SetActive(false);
  ch->SetActive(true);
  EXPECT_FALSE(reset->play);
  EXPECT_NEAR(Height(ch), 0.5f, 1e-4f) << "back at the clip's first pose";
  EXPECT_NEAR(anim->State("Idle")->time, 0.f, 1e-6f);

  // Outlasts the 1 s clip even if it starts over. The resting height is read and not assumed, as
  // the point is that switching off and on leaves it unchanged.
  app.Advance(1.2, 0.01);
  EXPECT_FALSE(reset->play) << "over: no longer between start and end";
  const float rest = Height(ch);
  ch->SetActive(false);
  ch->SetActive(true);
  EXPECT_FLOAT_EQ(Height(ch), rest) << "a finished clip is left alone";
}

TEST_F(CosmeticsTest, TimedDissolvesInTheBallsColourThenRemovesItsObject) {
  GameObject* copy = Make("dissolve");
  auto ball = std::make_shared<Material>();
  ball->SetColor(Color::Bytes(40, 207, 255));
  auto* t = copy->AddComponent<Timed>();
  // Two separate materials, so the test can show that the second takes the ball's colour while the
  // first keeps its own, though both dissolve together.
  t->m_Mats = {std::make_shared<Material>("Dissolve"), std::make_shared<Material>("Dissolve")};
  t->m_Mat = ball;
  app.Step(0.01);
  EXPECT_EQ(t->m_Mats[1]->color(), ball->color()) << "the copy takes the ball's colour";
  EXPECT_NE(t->m_Mats[0]->color(), ball->color());
  app.Advance(5.0, 0.01);
  EXPECT_NEAR(t->m_Mats[0]->GetFloat("_Amount"), 0.5f, 0.01f) << "half gone after 5 s at speed 0.1";
  EXPECT_FLOAT_EQ(t->m_Mats[1]->GetFloat("_Amount"), t->m_Mats[0]->GetFloat("_Amount"));
  // At 0.1 per second the amount is now about 0.98, so the object must still exist. The next 0.3 s
  // takes it past 1, where it is removed.
  app.Advance(4.8, 0.01);
  EXPECT_NE(app.scene().Find("dissolve"), nullptr);
  app.Advance(0.3, 0.01);
  EXPECT_EQ(app.scene().Find("dissolve"), nullptr) << "removed once fully dissolved";
}

TEST_F(CosmeticsTest, TimedRespawnFadesOutAndBackInThenShowsTheRealBody) {
  GameObject* ball = Make("ball");
  auto* main = Make("Body", ball)->AddComponent<MeshRenderer>();
  auto* copy = Make("Copy", ball)->AddComponent<MeshRenderer>();
  copy->SetEnabled(false);
  auto* tr = ball->AddComponent<TimedRespawn>();
  tr->mainBody.Reset(main);
  tr->myBody.Reset(copy);
  // The very material the copy draws with, so the cutoff read below is the one on the visible
  // body.
  tr->m_Mat = copy->sharedMaterial();
  tr->destructionSpeed = 0.5f;
  app.Step(0.01);
  tr->Enable();
  EXPECT_FALSE(main->enabled());
  EXPECT_TRUE(copy->enabled());
  struct Step {
    double after;  // seconds since the last row
    float cutoff;
    bool mainShown;
  };
  // At speed 0.5 the cutoff takes 2 s to fall from 1 to 0 and 2 s to climb back. The last row runs
  // 0.05 s over the full 4 s so that the swap to the real body has surely happened.
  const Step rows[] = {{1.0, 0.5f, false}, {1.0, 0.0f, false}, {1.0, 0.5f, false}, {1.05, 1.f, true}};
  for (const Step& r : rows) {
    app.Advance(r.after, 0.01);
    EXPECT_NEAR(tr->m_Mat->GetFloat("_cutoff"), r.cutoff, 0.02f);
    EXPECT_EQ(main->enabled(), r.mainShown);
    EXPECT_EQ(copy->enabled(), !r.mainShown);
  }
  EXPECT_FALSE(tr->isDone);
  app.Advance(1.0, 0.01);
  EXPECT_FLOAT_EQ(tr->m_Mat->GetFloat("_cutoff"), 1.f) << "stopped";
}

// The ball stays at the origin, so the camera's z is its distance: 100 and 37 are beyond the 36 m
// limit, 35 is within it. The width moves by 1.5 per second: 0.5 s takes it to 0.75, and 0.25 s on
// the way back gives 0.375. It stops at 0 and at 1.5.
TEST_F(CosmeticsTest, LensFlareOutlineFadesAwayNearTheCameraAndBackFarFromIt) {
  GameObject* cam = MainCam({0, 0, -100});
  GameObject* ball = Make("ball");
  auto* outline = ball->AddComponent<Outline>();
  auto* flare = ball->AddComponent<LensFlareBrightnessControl>();
  EXPECT_EQ(flare->outline.get(), outline);
  app.Advance(0.5, 0.01);
  EXPECT_FLOAT_EQ(outline->width, 1.5f) << "far away: full outline";
  cam->transform().SetPosition({0, 0, -35});
  app.Advance(0.5, 0.01);
  EXPECT_TRUE(flare->inDistance);
  EXPECT_NEAR(outline->width, 0.75f, 0.03f) << "half faded after half the fade";
  app.Advance(0.6, 0.01);
  EXPECT_FLOAT_EQ(outline->width, 0.f);
  cam->transform().SetPosition({0, 0, -37});
  app.Advance(0.25, 0.01);
  EXPECT_NEAR(outline->width, 0.375f, 0.03f) << "past 36 m it comes back";
  app.Advance(1.0, 0.01);
  EXPECT_FLOAT_EQ(outline->width, 1.5f);
}

TEST_F(CosmeticsTest, PasswordToggleShowsTheTextUntilClickedAgainAndKeepsTheFieldsCheck) {
  struct Case {
    const char* what;
    bool custom;
  };
  for (const Case c : {Case{"login field, own check", true}, Case{"plain password field", false}}) {
    GameObject* go = Make("field");
    auto* field = go->AddComponent<ui::InputField>();
    auto* label = Make("Text", go)->AddComponent<ui::Text>();
    field->textComponent = label;
    if (c.custom) {
      field->SetContentType(ui::ContentType::Custom);
      field->SetCharacterValidation(ui::CharacterValidation::Alphanumeric);
      field->SetInputType(ui::InputType::Password);
    } else {
      field->SetContentType(ui::ContentType::Password);
    }
    field->SetText("abc123");
    auto* eye = Make("eye")->AddComponent<PasswordToggle>();
    eye->inputField.Reset(field);
    EXPECT_EQ(label->text, "******") << c.what;
    eye->OnPointerClick({});
    EXPECT_EQ(label->text, "abc123") << c.what << ": in the clear after a click";
    if (c.custom) {
      field->SetText("ab!c");
      EXPECT_EQ(field->text(), "abc") << "still refuses what the field refuses";
      field->SetText("abc123");
    }
    eye->OnPointerClick({});
    EXPECT_EQ(label->text, "******") << c.what << ": masked again by the next";
    eye->OnPointerClick({});
    eye->gameObject().SetActive(false);
    EXPECT_EQ(label->text, "******") << c.what << ": masked when its screen goes";
    app.scene().Destroy(go);
    app.Step(kDt);
  }
}

TEST_F(CosmeticsTest, PerformanceCounterShowsTheSmoothedFrameTimeTopLeftInCyan) {
  auto* pc = Make("counter")->AddComponent<PerformanceCounter>();
  EXPECT_EQ(pc->Text(), "0.0 ms (0 fps)") << "no frame yet";
  app.Step(0.02);
  EXPECT_NEAR(pc->deltaTime, 0.002f, 1e-4f) << "a tenth of the way to the first frame";
  // 150 frames at 20 ms. Each leaves nine tenths of the gap, and 0.9^150 is about 1e-7, so the
  // rounded text shows the exact rate.
  app.Advance(3.0, 0.02);
  EXPECT_EQ(pc->Text(), "20.0 ms (50 fps)");
  // Five frames at the new 10 ms rate leave 0.9^5 = 0.59 of the 10 ms gap, so the value is about
  // 15.9 ms, just above the bound.
  app.Advance(0.05, 0.01);
  EXPECT_GT(pc->deltaTime, 0.015f) << "it eases towards a new rate, not jumps";
  app.Advance(3.0, 0.01);
  auto& gui = app.scene().System<ui::ImmediateGui>();
  gui.RunPass();
  ASSERT_EQ(gui.commands().size(), 1u);
  const ui::ImmediateCommand& c = gui.commands()[0];
  EXPECT_EQ(c.text, "10.0 ms (100 fps)");
  EXPECT_EQ(c.style.color, (ui::Color{0.f, 1.f, 1.f, 1.f}));
  // The exact value is 43.2, and the fraction is dropped.
  EXPECT_FLOAT_EQ(c.style.fontSize, 43.f) << "2 x 1080 / 50, whole pixels";
  EXPECT_FLOAT_EQ(c.rect.x, 0.f);
  EXPECT_FLOAT_EQ(c.rect.y, 0.f);
  EXPECT_FLOAT_EQ(c.rect.width, 1920.f);
  EXPECT_FLOAT_EQ(c.rect.height, 21.f);
}

}  // namespace
}  // namespace zv::game
