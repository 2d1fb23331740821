/*
 * Steps a quiet app by hand and checks when its routines, coroutines started on a component,
 * resume and stop. StartRoutine runs the body at once up to its first wait; the rest is driven by
 * App::Step and Advance, so the tests count frames and compare logs. Results come back through
 * references to locals of the test, which therefore have to outlive the routine. The later tests
 * end routines from outside, from within and by exceptions, and then cover named Invoke calls,
 * which follow the same clock and end with their owner.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/routine/future.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

struct Host : Component {};

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() : app(test_support::QuietApp()), scope(app) { host = app.scene().CreateObject("host")->AddComponent<Host>(); }
  App app;
  AppScope scope;
  Host* host;
};

// One row of the timing test. The start lies in frame 1, so the expected frame is 1 plus the
// number of steps that cover the wait: steps of 0.3 s need 4 for a wait of 1 s, which gives 5.
struct WaitCase {
  double dt;
  double wait;
  uint64_t expectedFrame;  // first frame whose time is >= wait
};

class WaitTiming : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTiming, WakesOnFirstFrameAtOrAfterDeadline) {
  const WaitCase c = GetParam();
  uint64_t wokeFrame = 0;
  double wokeTime = -1;
  app.Step(c.dt);  // started inside frame 1, at time dt
  const double startedAt = app.time().time();
  // The lambda captures nothing and takes what it needs as parameters. Those live in the
  // coroutine's own frame, while captures would die with the temporary lambda at the end of this
  // statement.
  host->StartRoutine([](App& a, double w, uint64_t& frame, double& t) -> Routine {
    co_await Wait(w);
    frame = a.time().frameCount();
    t = a.time().time();
  }(app, c.wait, wokeFrame, wokeTime));
  // Frame 1 is already over, so 0 can stand for "not woken yet"; the cap of 1000 steps ends the
  // loop if the routine never wakes.
  for (int i = 0; i < 1000 && wokeFrame == 0; ++i) app.Step(c.dt);
  EXPECT_EQ(wokeFrame, c.expectedFrame);
  EXPECT_GE(wokeTime - startedAt, c.wait - 1e-9);
  EXPECT_LT(wokeTime - startedAt, c.wait + c.dt + 1e-9);  // not a frame late
}

INSTANTIATE_TEST_SUITE_P(Frames, WaitTiming,
                         ::testing::Values(WaitCase{0.02, 1.0, 51},        // 50 steps of exactly 20 ms
                                           WaitCase{1.0 / 60.0, 1.0, 61},  // 60 frames at 60 fps
                                           WaitCase{0.3, 1.0, 5},          // 1.2 s after the start is the first >= 1.0
                                           WaitCase{0.25, 1.0, 5},         // lands exactly on 1.0
                                           WaitCase{0.02, 0.0, 2}));       // zero still waits a frame

TEST_F(RoutineTest, NextFrameAndEndOfFrameOrder) {
  std::vector<std::string> log;
  struct Logger : Component {
    std::vector<std::string>* log;
    void Update() override { log->push_back("update" + std::to_string(app().time().frameCount())); }
    void LateUpdate() override { log->push_back("late" + std::to_string(app().time().frameCount())); }
  };
  auto* l = app.scene().CreateObject("l")->AddComponent<Logger>();
  l->log = &log;
  app.Step(0.01);
  // Drops what Logger wrote in frame 1, so that the log begins with the routine's start.
  log.clear();
  host->StartRoutine([](App& a, std::vector<std::string>& out) -> Routine {
    out.push_back("start" + std::to_string(a.time().frameCount()));
    co_await EndOfFrame();
    out.push_back("eof" + std::to_string(a.time().frameCount()));
    co_await NextFrame();
    out.push_back("next" + std::to_string(a.time().frameCount()));
  }(app, log));
  app.Step(0.01);
  app.Step(0.01);
  // The start is logged at once, with the frame count still at 1. EndOfFrame resumes in frame 2
  // after LateUpdate, and NextFrame in frame 3 between Update and LateUpdate.
  std::vector<std::string> expected{"start1", "update2", "late2", "eof2", "update3", "next3", "late3"};
  EXPECT_EQ(log, expected);
}

TEST_F(RoutineTest, UntilAndNestedRoutine) {
  bool flag = false;
  int stage = 0;
  auto inner = [](int& s) -> Routine {
    s = 1;
    co_await Wait(0.5);
    s = 2;
  };
  host->StartRoutine([](bool& f, int& s, auto innerFn) -> Routine {
    co_await Until([&f] { return f; });
    // Awaiting starts the inner routine in the same frame, so a single step after the flag is set
    // already finds the stage at 1.
    co_await innerFn(s);
    s = 3;
  }(flag, stage, inner));
  app.Advance(1.0, 0.1);
  EXPECT_EQ(stage, 0);
  flag = true;
  app.Step(0.1);
  EXPECT_EQ(stage, 1);
  // Five steps cover the inner wait of 0.5 s; the sixth leaves room for rounding.
  app.Advance(0.6, 0.1);
  EXPECT_EQ(stage, 3);  // the outer routine went on in the frame the inner one ended
}

TEST_F(RoutineTest, AwaitsFutureFulfilledLater) {
  Promise<std::string> promise;
  std::string got;
  host->StartRoutine([](Future<std::string> f, std::string& out) -> Routine {
    out = co_await f;
  }(promise.future(), got));
  // With no value set yet the routine stays parked at its co_await, and this step must not change
  // `got`.
  app.Step(0.1);
  EXPECT_EQ(got, "");
  promise.Set("reply");
  app.Step(0.1);
  EXPECT_EQ(got, "reply");
}

struct StopCase {
  const char* name;
  // A plain function pointer, so the lambdas in the cases below cannot capture; they are handed
  // the app and the host instead.
  void (*act)(App&, Host*);
};

class RoutineStops : public RoutineTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(RoutineStops, NeverRunsAgain) {
  int ticks = 0;
  host->StartRoutine([](int& t) -> Routine {
    // The count follows the wait, so starting the routine adds nothing and two steps give exactly
    // 2.
    for (;;) {
      co_await NextFrame();
      ++t;
    }
  }(ticks));
  app.Step(0.02);
  app.Step(0.02);
  ASSERT_EQ(ticks, 2);
  GetParam().act(app, host);
  // Fifty more frames, in each of which a routine still alive would add a tick.
  app.Advance(1.0, 0.02);
  EXPECT_EQ(ticks, 2) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Owner, RoutineStops,
    ::testing::Values(StopCase{"object destroyed", [](App& a, Host* h) { a.scene().Destroy(&h->gameObject()); }},
                      StopCase{"object deactivated", [](App&, Host* h) { h->gameObject().SetActive(false); }},
                      StopCase{"parent deactivated",
                               [](App& a, Host* h) {
                                 // The host's own switch is left alone here: it becomes inactive
                                 // through its new parent.
                                 auto* p = a.scene().CreateObject("parent");
                                 h->transform().SetParent(&p->transform());
                                 p->SetActive(false);
                               }},
                      StopCase{"component disabled", [](App&, Host* h) { h->SetEnabled(false); }},
                      StopCase{"component destroyed", [](App& a, Host* h) { a.scene().Destroy(h); }},
                      StopCase{"stopped by id or all", [](App&, Host* h) { h->StopAllRoutines(); }}),
    [](const auto& info) {
      // GoogleTest accepts letters, digits and underscores in the name of a parameterised test, so
      // "object destroyed" becomes object_destroyed.
      std::string n = info.param.name;
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(RoutineTest, StoppingItselfFromInsideIsSafe) {
  int after = 0;
  RoutineId id;
  // The id is taken by reference because it is not known yet: StartRoutine returns it after the
  // body has reached its first wait. By the next frame the assignment to `id` is done and `self`
  // can be read.
  id = host->StartRoutine([](Host* h, RoutineId& self, int& a) -> Routine {
    co_await NextFrame();
    // Stopping does not cut off the code that is running: the body goes on to its next wait and is
    // not resumed from there.
    h->StopRoutine(self);
    co_await NextFrame();
    ++a;
  }(host, id, after));
  app.Advance(0.5, 0.02);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(app.routines().count(), 0u);
}

TEST_F(RoutineTest, DestroyingOwnObjectFromRoutine) {
  int after = 0;
  host->StartRoutine([](Host* h, int& a) -> Routine {
    co_await Wait(0.1);
    h->scene().Destroy(&h->gameObject());
    co_await NextFrame();
    ++a;
  }(host, after));
  // `host` dangles once its object is gone, so the check goes through a Ref taken while the host
  // is still alive.
  Ref<Host> ref(host);
  app.Advance(0.5, 0.02);
  EXPECT_FALSE(ref);
  EXPECT_EQ(after, 0);
}

// A routine that throws ends, and the log says whose it was and why; its owner and the
// other routines go on.
TEST_F(RoutineTest, ThrowingRoutineLogsOwnerAndErrorText) {
  struct Case {
    const char* what;
    bool immediate;  // throws before its first wait (inside StartRoutine)
    bool nested;     // thrown by a routine it awaits
  };
  const Case cases[] = {{"lost the ball", false, false}, {"no goal yet", true, false}, {"deep fault", false, true}};
  for (const Case& c : cases) {
    app.log().ClearRecords();
    host->gameObject().SetName("Striker");
    int ticks = 0;
    // A bystander on the same owner, which must outlast the failing routine. It counts once at the
    // start and once a frame, about 26 over the 25 frames below.
    host->StartRoutine([](int& t) -> Routine {
      for (;;) {
        ++t;
        co_await NextFrame();
      }
    }(ticks));
    auto inner = [](std::string w) -> Routine {
      co_await NextFrame();
      throw std::runtime_error(w);
    };
    const RoutineId id = host->StartRoutine([](Case c, decltype(inner) in) -> Routine {
      if (!c.immediate) co_await Wait(0.1);
      // The inner routine's exception comes out of this co_await, so the throw below is not
      // reached. If the inner failure were logged and swallowed here, the second throw would add
      // another line and the exact comparison of the log would fail.
      if (c.nested) co_await in(c.what);
      throw std::runtime_error(c.what);
    }(c, inner));
    app.Advance(0.5, 0.02);
    EXPECT_FALSE(host->IsRunning(id)) << c.what;
    const std::string expected = std::string("routine of object 'Striker', component zv::(anonymous namespace)::Host "
                                             "stopped by an exception: ") + c.what;
    std::string logged;
    for (const LogRecord& r : app.log().Records()) {
      if (r.level == LogLevel::Error) logged += r.text + "\n";
    }
    EXPECT_EQ(logged, expected + "\n");
    EXPECT_GT(ticks, 20) << "the owner's other routine runs on";
    // The bystander holds a reference to `ticks`, which ends with this round of the loop, so it
    // has to stop first.
    host->StopAllRoutines();
  }
}

TEST_F(RoutineTest, InvokeAndCancelByName) {
  std::vector<std::string> calls;
  host->Invoke("A", 0.5, [&] { calls.push_back("A@" + std::to_string(app.time().frameCount())); });
  host->Invoke("B", 0.5, [&] { calls.push_back("B"); });
  // Each call comes in the first frame at or after its due time: 0 in frame 1, 0.25 in frame 3
  // (0.3 s) and 0.5 in frame 5.
  host->InvokeRepeating("R", 0.0, 0.25, [&] { calls.push_back("R"); });
  EXPECT_TRUE(host->IsInvoking("A"));
  EXPECT_TRUE(host->IsInvoking("R"));
  host->CancelInvoke("B");
  EXPECT_FALSE(host->IsInvoking("B"));
  app.Advance(0.6, 0.1);  // frames at 0.1 .. 0.6
  host->CancelInvoke("R");
  // Another second shows that R stays cancelled and that A was called a single time.
  app.Advance(1.0, 0.1);
  // R is due at 0, 0.25, 0.5; A at 0.5, scheduled before R's third call, so it goes first.
  std::vector<std::string> expected{"R", "R", "A@5", "R"};
  EXPECT_EQ(calls, expected);
  EXPECT_FALSE(host->IsInvoking());
}

TEST_F(RoutineTest, InvokeDiesWithObjectAndRefusesZeroRate) {
  int n = 0;
  host->InvokeRepeating("Zero", 0.0, 0.0, [&] { ++n; });
  EXPECT_FALSE(host->IsInvoking("Zero"));
  host->Invoke("Late", 0.5, [&] { ++n; });
  app.scene().Destroy(&host->gameObject());
  app.Advance(1.0, 0.1);
  // Neither ran: "Zero" was refused when it was scheduled, and "Late", due at 0.5 s, went with its
  // object.
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace zv
