#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/app.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

// Records every life-cycle call it gets, with its name.
struct Recorder : Component {
  // While this is null Say does nothing, so calls made before a test sets it leave no trace.
  std::vector<std::string>* out = nullptr;
  std::string id;
  int configured = 0;  // set by a template builder before Awake
  int seenAtAwake = -1;
  void Say(const char* what) {
    if (out) out->push_back(id + ":" + what);
  }
  void Awake() override {
    seenAtAwake = configured;
    Say("Awake");
  }
  void OnEnable() override { Say("OnEnable"); }
  void Start() override { Say("Start"); }
  void Update() override { Say("Update"); }
  void FixedUpdate() override { Say("FixedUpdate"); }
  void LateUpdate() override { Say("LateUpdate"); }
  void OnDisable() override { Say("OnDisable"); }
  void OnDestroy() override { Say("OnDestroy"); }
};

class SceneTest : public ::testing::Test {
 protected:
  SceneTest() : app(test_support::QuietApp()), scope(app) {}
  // The fields are set after AddComponent, so under an active parent Awake and OnEnable go
  // unrecorded; under an inactive one they come later and do show up.
  Recorder* Make(const std::string& id, GameObject* parent = nullptr) {
    auto* r = app.scene().CreateObject(id, parent)->AddComponent<Recorder>();
    r->out = &calls;
    r->id = id;
    return r;
  }
  std::vector<std::string> calls;  // before the app: its teardown still records
  App app;
  AppScope scope;
};

TEST_F(SceneTest, LifeCycleOrderThroughOneFrameAndRemoval) {
  auto* a = app.scene().CreateObject("a");
  auto* r = a->AddComponent<Recorder>();  // Awake/OnEnable ran before `out` was set
  r->out = &calls;
  r->id = "a";
  app.Step(0.02);  // one fixed step
  app.scene().Destroy(a);
  // Destroy just marks the object. It still gets Update and LateUpdate in the next frame and is
  // removed at that frame's end, so `a` may be read here but not after the Step.
  EXPECT_TRUE(a->pendingDestroy());
  app.Step(0.01);  // no fixed step
  std::vector<std::string> expected{"a:Start",  "a:Update", "a:FixedUpdate", "a:LateUpdate",
                                    "a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"};
  EXPECT_EQ(calls, expected);
}

TEST_F(SceneTest, InactiveObjectWakesOnFirstActivation) {
  auto* parent = app.scene().CreateObject("p");
  parent->SetActive(false);
  auto* r = Make("c", parent);
  EXPECT_TRUE(calls.empty());
  // The three steps of 1 ms in this test add up to 3 ms, short of a fixed step, so FixedUpdate
  // appears in neither list.
  app.Step(0.001);
  EXPECT_TRUE(calls.empty());
  parent->SetActive(true);
  app.Step(0.001);
  std::vector<std::string> expected{"c:Awake", "c:OnEnable", "c:Start", "c:Update", "c:LateUpdate"};
  EXPECT_EQ(calls, expected);
  calls.clear();
  r->SetEnabled(false);
  r->SetEnabled(true);
  app.Step(0.001);
  std::vector<std::string> again{"c:OnDisable", "c:OnEnable", "c:Update", "c:LateUpdate"};  // Start only once
  EXPECT_EQ(calls, again);
}

TEST_F(SceneTest, FixedStepsFollowTheAccumulator) {
  struct Counter : Component {
    int fixed = 0;
    void FixedUpdate() override { ++fixed; }
  };
  auto* c = app.scene().CreateObject("c")->AddComponent<Counter>();
  // Traced for the frames below: 10 ms gives no step, 20 gives one, then 50 gives two and leaves
  // 10. Adding 9 makes 19, still none, and 1 more completes the next step with nothing left over.
  struct Case {
    double dt;
    int expected;
  };
  // Fixed steps of 20 ms; leftovers carry over to later frames.
  const std::vector<Case> frames{{0.01, 0}, {0.01, 1}, {0.05, 2}, {0.009, 0}, {0.001, 1}, {0.0, 0}, {1.0, 16}};
  int total = 0;
  for (const Case& f : frames) {
    app.Step(f.dt);
    total += f.expected;
    EXPECT_EQ(c->fixed, total) << "after dt " << f.dt;
  }
  // The 1 s frame was played as a third of a second: 16 steps and a remainder of 13.3 ms.
  EXPECT_NEAR(app.time().deltaTime(), Time::kMaximumDeltaTime, 1e-6);
}

TEST_F(SceneTest, TimeValues) {
  app.Step(0.02);
  app.time().SetTimeScale(0.5f);
  // At half speed these 20 ms add 10 ms of scaled time: 0.02 + 0.01 = 0.03, against 0.04 unscaled.
  app.Step(0.02);
  EXPECT_EQ(app.time().frameCount(), 2u);
  EXPECT_NEAR(app.time().time(), 0.03, 1e-12);
  EXPECT_NEAR(app.time().unscaledTime(), 0.04, 1e-12);
  EXPECT_NEAR(app.time().deltaTime(), 0.01, 1e-7);
  // The smoothed value trails the change, so it lies between the new delta of 0.01 and the earlier
  // 0.02.
  EXPECT_GT(app.time().smoothDeltaTime(), 0.01f);
  EXPECT_LT(app.time().smoothDeltaTime(), 0.02f);
}

TEST_F(SceneTest, DelayedDestroyAndRefsReadNull) {
  auto* r = Make("d");
  Ref<Recorder> ref(r);
  Ref<GameObject> obj(&r->gameObject());
  app.scene().Destroy(&r->gameObject(), 0.5);
  // Nine frames reach 0.45 s, short of the delay; the two after them reach 0.55 s, past it even
  // with rounding.
  app.Advance(0.45, 0.05);
  EXPECT_TRUE(ref);
  app.Advance(0.1, 0.05);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(obj);
  EXPECT_EQ(calls.back(), "d:OnDestroy");
}

TEST_F(SceneTest, DestroyingParentRemovesChildrenAndFindSkipsInactive) {
  auto* p = Make("p");
  auto* c = Make("c", &p->gameObject());
  Ref<Recorder> child(c);
  EXPECT_EQ(app.scene().FindObjectsOfType<Recorder>().size(), 2u);
  c->gameObject().SetActive(false);
  EXPECT_EQ(app.scene().FindObjectsOfType<Recorder>().size(), 1u);
  EXPECT_EQ(app.scene().FindObjectsOfType<Recorder>(true).size(), 2u);
  EXPECT_EQ(app.scene().Find("c"), nullptr);
  // The child is inactive by now and still has to go with its parent.
  app.scene().Destroy(&p->gameObject());
  app.Step(0.01);
  EXPECT_FALSE(child);
  EXPECT_TRUE(app.scene().objects().empty());
}

TEST_F(SceneTest, TemplatesConfigureBeforeAwakeAndChildrenFollow) {
  app.RegisterTemplate("Thing", [](GameObject& root) {
    auto* r = root.AddComponent<Recorder>();
    // Set after AddComponent and yet seen by Awake: under a template the wake-up waits until the
    // builder has finished.
    r->configured = 7;
    auto* child = root.scene().CreateObject("Body", &root);
    child->transform().SetLocalPosition({0, 1, 0});
  });
  GameObject* g = app.scene().Instantiate("Thing", {5, 0, 0}, Euler(0, 90, 0));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetComponent<Recorder>()->seenAtAwake, 7);
  Transform* body = g->transform().Find("Body");
  ASSERT_NE(body, nullptr);
  // The child's offset (0, 1, 0) lies on the axis of the 90 degree turn and is unchanged by it, so
  // the body ends up at (5, 1, 0).
  EXPECT_NEAR(body->position().y, 1.f, 1e-5f);
  EXPECT_NEAR(body->position().x, 5.f, 1e-5f);
  EXPECT_EQ(app.scene().Instantiate("Missing"), nullptr);
}

TEST_F(SceneTest, PersistentObjectsSurviveSceneLoads) {
  struct Keeper : Component {
    int updates = 0;
    void Update() override { ++updates; }
  };
  app.RegisterScene("One", [](Scene& s) { s.CreateObject("local")->AddComponent<Keeper>(); });
  app.RegisterScene("Two", [](Scene& s) { s.CreateObject("other"); });
  ASSERT_TRUE(app.LoadSceneNow("One"));
  auto* keeper = app.scene().CreateObject("keeper")->AddComponent<Keeper>();
  app.DontDestroyOnLoad(&keeper->gameObject());
  // Held through a Ref because the load destroys this object, and a plain pointer could not be
  // tested afterwards.
  Ref<Keeper> local(app.scene().Find("local")->GetComponent<Keeper>());
  app.LoadScene("Two");
  EXPECT_TRUE(local);  // the load waits for the next frame
  app.Step(0.01);
  EXPECT_FALSE(local);
  EXPECT_EQ(app.scene().name(), "Two");
  app.Step(0.01);
  // One update in the frame that loads "Two" and one in the next, so the change of scene costs the
  // kept object no frame.
  EXPECT_EQ(keeper->updates, 2);
  // "Two" builds no Keeper, so the search through the app has to reach the persistent object.
  EXPECT_EQ(app.FindObjectOfType<Keeper>(), keeper);
  EXPECT_FALSE(app.LoadSceneNow("Nowhere"));
}

TEST_F(SceneTest, InstanceIsFoundOnceAndForgottenWithTheScene) {
  struct Manager : Component {};
  app.RegisterScene("S", [](Scene& s) { s.CreateObject("m")->AddComponent<Manager>(); });
  app.LoadSceneNow("S");
  Manager* first = SceneInstance<Manager>();
  ASSERT_NE(first, nullptr);
  app.scene().CreateObject("m2")->AddComponent<Manager>();
  // A second Manager does not displace the one already found.
  EXPECT_EQ(SceneInstance<Manager>(), first);
  app.LoadSceneNow("S");
  Manager* second = SceneInstance<Manager>();
  ASSERT_NE(second, nullptr);
  // The reload drops both earlier managers and builds one. The count is checked rather than the
  // addresses, since a new object may reuse the old one's memory.
  EXPECT_EQ(app.scene().FindObjectsOfType<Manager>().size(), 1u);
}

TEST_F(SceneTest, ComponentsAddedDuringUpdateStartNextFrame) {
  struct Spawner : Component {
    std::vector<std::string>* out;
    bool done = false;
    void Update() override {
      // Without this guard another object would be made in each frame.
      if (done) return;
      done = true;
      auto* r = scene().CreateObject("late")->AddComponent<Recorder>();
      r->out = out;
      r->id = "late";
    }
  };
  app.scene().CreateObject("s")->AddComponent<Spawner>()->out = &calls;
  app.Step(0.01);
  // No update in the frame it was made (its Awake ran before `out` was set); it starts in the next one.
  EXPECT_TRUE(calls.empty());
  // This step and the one before add up to 20 ms, hence the FixedUpdate in the list.
  app.Step(0.01);
  EXPECT_EQ(calls, (std::vector<std::string>{"late:Start", "late:Update", "late:FixedUpdate", "late:LateUpdate"}));
}

// Tag searches list the live, active objects of a tag in the order they were made,
// whatever happened to their tags, and forget objects that left.
TEST_F(SceneTest, TagSearchKeepsCreationOrderThroughRetagsRemovalsAndMoves) {
  Scene& s = app.scene();
  auto names = [&](const std::string& tag) {
    std::vector<std::string> out;
    for (GameObject* o : s.FindGameObjectsWithTag(tag)) out.push_back(o->name());
    return out;
  };
  GameObject* a = s.CreateObject("a");
  GameObject* b = s.CreateObject("b");
  GameObject* c = s.CreateObject("c");
  GameObject* d = s.CreateObject("d");
  EXPECT_EQ(names("Untagged"), (std::vector<std::string>{"a", "b", "c", "d"}));
  d->SetTag("Goal");
  b->SetTag("Goal");  // tagged later, made earlier: still first
  EXPECT_EQ(names("Goal"), (std::vector<std::string>{"b", "d"}));
  EXPECT_EQ(s.FindWithTag("Goal"), b);
  EXPECT_EQ(names("Untagged"), (std::vector<std::string>{"a", "c"}));
  b->SetActive(false);
  EXPECT_EQ(s.FindWithTag("Goal"), d);
  b->SetActive(true);
  s.Destroy(b);
  EXPECT_EQ(names("Goal"), (std::vector<std::string>{"d"})) << "an object on its way out is not found";
  app.Step(0.01);
  EXPECT_EQ(names("Goal"), (std::vector<std::string>{"d"}));
  // Kept across loads: the object leaves this scene's list for the persistent scene's.
  c->SetTag("Goal");
  app.DontDestroyOnLoad(c);
  EXPECT_EQ(names("Goal"), (std::vector<std::string>{"d"}));
  EXPECT_EQ(app.persistentScene().FindWithTag("Goal"), c);
  c->SetTag("Ball");
  EXPECT_EQ(app.persistentScene().FindWithTag("Ball"), c);
  EXPECT_EQ(app.persistentScene().FindWithTag("Goal"), nullptr);
  EXPECT_EQ(names("Nothing"), std::vector<std::string>{});
  (void)a;
}

// The class searches remember which components are of a class; that memory must follow
// components that arrive later, leave, or move place when the list is packed.
TEST_F(SceneTest, ClassSearchFollowsArrivalsRemovalsAndPacking) {
  struct Base : Component {
    int n = 0;
  };
  struct Derived : Base {};
  struct Other : Component {};
  Scene& s = app.scene();
  auto ns = [&](bool includeInactive = false) {
    std::vector<int> out;
    for (Base* b : s.FindObjectsOfType<Base>(includeInactive)) out.push_back(b->n);
    return out;
  };
  std::vector<GameObject*> filler;
  for (int i = 0; i < 100; ++i) filler.push_back(s.CreateObject("filler"));
  for (GameObject* f : filler) f->AddComponent<Other>();
  auto* one = s.CreateObject("one")->AddComponent<Base>();
  one->n = 1;
  EXPECT_EQ(ns(), (std::vector<int>{1}));
  auto* two = s.CreateObject("two")->AddComponent<Derived>();  // after the first search
  two->n = 2;
  EXPECT_EQ(ns(), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.FindObjectOfType<Derived>(), two);
  two->gameObject().SetActive(false);
  EXPECT_EQ(ns(), (std::vector<int>{1}));
  EXPECT_EQ(ns(true), (std::vector<int>{1, 2}));
  two->gameObject().SetActive(true);
  s.Destroy(one);  // the component alone, at the end of the frame
  app.Step(0.01);
  EXPECT_EQ(ns(), (std::vector<int>{2}));
  // Most of the list gone: it is packed, and the searches start again.
  for (GameObject* f : filler) s.Destroy(f);
  app.Step(0.01);
  auto* three = s.CreateObject("three")->AddComponent<Base>();
  three->n = 3;
  EXPECT_EQ(ns(), (std::vector<int>{2, 3}));
  EXPECT_EQ(s.FindObjectOfType<Other>(), nullptr);
  s.Destroy(&two->gameObject());
  app.Step(0.01);
  EXPECT_EQ(ns(), (std::vector<int>{3}));
  EXPECT_EQ(s.FindObjectOfType<Derived>(), nullptr);
}

// Classes that leave a per-frame call to the default stop getting it; the others keep
// theirs, also after the list is packed and they sit where a quiet component was.
TEST_F(SceneTest, QuietComponentsAreSkippedAndBusyOnesStillCalled) {
  struct Quiet : Component {};
  struct LateOnly : Component {
    int late = 0;
    void LateUpdate() override { ++late; }
  };
  struct LateAndMore : LateOnly {
    int updates = 0;
    void Update() override { ++updates; }
  };
  Scene& s = app.scene();
  std::vector<GameObject*> quiet;
  for (int i = 0; i < 100; ++i) {
    quiet.push_back(s.CreateObject("quiet"));
    quiet.back()->AddComponent<Quiet>();
  }
  app.Step(0.01);  // every quiet place is learnt
  auto* late = s.CreateObject("late")->AddComponent<LateOnly>();
  auto* both = s.CreateObject("both")->AddComponent<LateAndMore>();
  app.Step(0.01);
  EXPECT_EQ(late->late, 1);
  EXPECT_EQ(both->late, 1);
  EXPECT_EQ(both->updates, 1);
  for (GameObject* q : quiet) s.Destroy(q);
  app.Step(0.01);  // packed at the end of this frame: both move to the front places
  app.Step(0.01);
  app.Step(0.01);
  EXPECT_EQ(late->late, 4);
  EXPECT_EQ(both->late, 4);
  EXPECT_EQ(both->updates, 4);
  both->SetEnabled(false);
  app.Step(0.01);
  EXPECT_EQ(both->updates, 4);
  EXPECT_EQ(late->late, 5);
  // Switched back on, directly or through its object or a parent, it is called again.
  both->SetEnabled(true);
  app.Step(0.01);
  EXPECT_EQ(both->updates, 5);
  GameObject* parent = s.CreateObject("parent");
  late->transform().SetParent(&parent->transform());
  parent->SetActive(false);
  app.Step(0.01);
  EXPECT_EQ(late->late, 6);
  parent->SetActive(true);
  app.Step(0.01);
  EXPECT_EQ(late->late, 7);
  both->gameObject().SetActive(false);
  both->SetEnabled(false);  // while its object is off
  both->gameObject().SetActive(true);
  EXPECT_EQ(both->updates, 7);
  app.Step(0.01);
  EXPECT_EQ(both->updates, 7);
  both->SetEnabled(true);
  app.Step(0.01);
  EXPECT_EQ(both->updates, 8);
}

struct Counter : Component {
  int updates = 0;
  void Update() override { ++updates; }
};
struct Tally : AppService {
  // Service<Tally>() builds it on the first request, so frames from before that are not counted.
  explicit Tally(App&) {}
  int frames = 0;
  void OnFrameBegin() override { ++frames; }
};

TEST(TwoApps, SteppedInOneProcessShareNothing) {
  App a(test_support::QuietApp()), b(test_support::QuietApp());
  Counter* ca;
  Counter* cb;
  {
    AppScope s(a);
    ca = a.scene().CreateObject("x")->AddComponent<Counter>();
  }
  {
    AppScope s(b);
    cb = b.scene().CreateObject("x")->AddComponent<Counter>();
  }
  for (int i = 0; i < 10; ++i) {
    a.Step(0.02);
    // b steps at i = 0, 2, 4, 6 and 8, five frames against a's ten, so a shared clock or scene
    // would show in the counts.
    if (i % 2 == 0) b.Step(0.05);
  }
  EXPECT_EQ(ca->updates, 10);
  EXPECT_EQ(cb->updates, 5);
  EXPECT_EQ(a.time().frameCount(), 10u);
  EXPECT_EQ(b.time().frameCount(), 5u);
  EXPECT_NE(&a.Service<Tally>(), &b.Service<Tally>());
  EXPECT_EQ(a.Service<Tally>().frames, 0);  // made just now
  a.Step(0.02);
  EXPECT_EQ(a.Service<Tally>().frames, 1);
  // b's Tally was made after b's last step, and the step of a must not reach it.
  EXPECT_EQ(b.FindService<Tally>()->frames, 0);
  {
    AppScope s(a);
    // SceneInstance takes no app: it answers for the current one, which the scope sets, so the
    // same call gives `ca` here and `cb` below.
    EXPECT_EQ(SceneInstance<Counter>(), ca);
  }
  {
    AppScope s(b);
    EXPECT_EQ(SceneInstance<Counter>(), cb);
  }
  // The scopes have closed, and none of them may leave its app current.
  EXPECT_EQ(App::Current(), nullptr);
}

}  // namespace
}  // namespace zv
