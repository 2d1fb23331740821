// One frame of the match scene: eight scripted characters chasing the ball, physics,
// state streams and remote calls over the in-process room server.
#include <benchmark/benchmark.h>

#include "app/common/match_harness.h"
#include "match/game_controller.h"
#include "platform/core/app.h"
#include "weapons/weapon_master.h"

namespace {

using zv::game::MatchHarness;

std::unique_ptr<MatchHarness> PlayingRoom(int humans) {
  zv::game::HarnessOptions o;
  o.humans = humans;
  auto h = std::make_unique<MatchHarness>(o);
  if (!h->Start()) return nullptr;
  for (int i = 0; i < h->size(); ++i) h->player(i).script = MatchHarness::Striker(*h->player(i).app);
  h->Advance(5.0);  // past the countdown: everyone is playing
  return h;
}

// Every app of an 8-player room steps once: the cost of one frame on each client.
void BM_MatchFrameEightClients(benchmark::State& state) {
  auto h = PlayingRoom(8);
  if (!h) {
    state.SkipWithError("match did not start");
    return;
  }
  for (auto _ : state) h->Step();
  state.counters["client_frames"] = benchmark::Counter(8.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_MatchFrameEightClients)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The same room with every character firing: each client launches the next weapon of the
// 22 every second (shots, devices and effects on all eight clients).
void BM_MatchFrameEightClientsFiring(benchmark::State& state) {
  auto h = PlayingRoom(8);
  if (!h) {
    state.SkipWithError("match did not start");
    return;
  }
  int frame = 0;
  int launches = 0;
  for (auto _ : state) {
    if (++frame % 60 == 0) {
      for (int i = 0; i < h->size(); ++i) {
        h->With(i, [&] {
          zv::game::WeaponManager::instance()->OnClickLaunchWeapon((frame / 60 + i) % 22);
          return 0;
        });
      }
    }
    h->Step();
  }
  for (int i = 0; i < h->size(); ++i) {
    launches += static_cast<int>(h->player(i).app->Service<zv::game::WeaponLaunchLog>().launches.size());
  }
  state.counters["client_frames"] = benchmark::Counter(8.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["launches"] = launches;
}
BENCHMARK(BM_MatchFrameEightClientsFiring)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// One client's frame alone, the other seven stepped outside the timing.
void BM_MatchFrameOneClient(benchmark::State& state) {
  auto h = PlayingRoom(8);
  if (!h) {
    state.SkipWithError("match did not start");
    return;
  }
  for (auto _ : state) {
    h->player(0).app->Step(h->options().dt);
    state.PauseTiming();
    for (int i = 1; i < h->size(); ++i) h->player(i).app->Step(h->options().dt);
    h->hub()->Advance(h->options().dt);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MatchFrameOneClient)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
