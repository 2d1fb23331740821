// Frame cost of the component loop: 10 000 components updating, each with a routine
// waiting on the clock, and the same with named repeating calls.
#include <benchmark/benchmark.h>

#include "platform/core/app.h"

namespace {

struct Spinner : zv::Component {
  float angle = 0.f;
  void Update() override { angle += app().time().deltaTime(); }
};

zv::Routine Pulse(float& value) {
  for (;;) {
    co_await zv::Wait(0.5);
    value = -value;
  }
}

zv::AppOptions Quiet() {
  zv::AppOptions o;
  o.log.console = false;
  return o;
}

void BM_TenThousandUpdatesWithRoutines(benchmark::State& state) {
  zv::App app(Quiet());
  zv::AppScope scope(app);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* s = app.scene().CreateObject("s")->AddComponent<Spinner>();
    s->StartRoutine(Pulse(s->angle));
  }
  app.Step(1.0 / 60.0);
  for (auto _ : state) app.Step(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["routines"] = static_cast<double>(app.routines().count());
}
BENCHMARK(BM_TenThousandUpdatesWithRoutines)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_TenThousandRepeatingCalls(benchmark::State& state) {
  zv::App app(Quiet());
  zv::AppScope scope(app);
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto* s = app.scene().CreateObject("s")->AddComponent<Spinner>();
    s->InvokeRepeating("Tick", 0.0, 0.1, [s] { s->angle += 1.f; });
  }
  app.Step(1.0 / 60.0);
  for (auto _ : state) app.Step(1.0 / 60.0);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_TenThousandRepeatingCalls)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
