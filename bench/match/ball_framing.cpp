// bench_ball_framing: how often each player's camera shows the ball. Plays headless
// matches of scripted strikers and, every frame in play (the local character's controls
// on, the ball out), projects the ball's centre with that player's camera at 1280 x 720;
// prints one JSON line per seed and one for the whole run.
//   bench_ball_framing [--seeds 1,2,3] [--seconds 120] [--humans 2] [--no-ball-lean]
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "app/common/match_harness.h"
#include "characters/player_controller.h"
#include "match/field/ball_id.h"
#include "match/game_controller.h"
#include "platform/input/orbit_camera.h"
#include "platform/render/camera.h"

namespace {

using zv::game::MatchHarness;

struct Count {
  long samples = 0;
  long onScreen = 0;
  double share() const { return samples ? static_cast<double>(onScreen) / static_cast<double>(samples) : 0.0; }
};

// One player's frame: false when the player is not in play.
bool Sample(zv::App& app, bool noLean, Count& c) {
  auto* gc = app.scene().Instance<zv::game::GameController>();
  zv::GameObject* me = gc ? gc->localPlayer() : nullptr;
  zv::game::BallID* ball = gc ? gc->ballInPlay() : nullptr;
  zv::Camera* cam = zv::MainCamera(app.scene());
  if (!me || !ball || !cam || !ball->gameObject().activeInHierarchy()) return false;
  auto* pc = me->GetComponent<zv::game::PlayerController>();
  if (!pc || !pc->enabled()) return false;
  if (noLean) {
    if (auto* rig = gc->orbitCamera()) rig->ClearSecondTarget();
  }
  cam->SetTargetSize(1280, 720);
  const zv::Vec3 v = cam->WorldToViewportPoint(ball->transform().position());
  ++c.samples;
  if (v.z > cam->nearClipPlane && v.x >= 0.f && v.x <= 1.f && v.y >= 0.f && v.y <= 1.f) ++c.onScreen;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Share of frames in play with the ball on each player's screen"};
  std::vector<uint32_t> seeds = {1, 2, 3};
  double seconds = 120.0;
  int humans = 2;
  bool noLean = false;
  cli.add_option("--seeds", seeds, "one match per seed")->delimiter(',');
  cli.add_option("--seconds", seconds, "game seconds per match")->check(CLI::PositiveNumber);
  cli.add_option("--humans", humans, "scripted players (2 to 8)")->check(CLI::Range(2, 8));
  cli.add_flag("--no-ball-lean", noLean, "the camera rig without the ball as its second target");
  CLI11_PARSE(cli, argc, argv);

  Count all;
  for (uint32_t seed : seeds) {
    zv::game::HarnessOptions o;
    o.humans = humans;
    o.seed = seed;
    MatchHarness h(o);
    if (!h.Start()) {
      std::fprintf(stderr, "bench_ball_framing: the match did not start: %s\n", h.failure().c_str());
      return 1;
    }
    for (int i = 0; i < h.size(); ++i) h.player(i).script = MatchHarness::Striker(*h.player(i).app);
    Count c;
    const auto frames = static_cast<long>(seconds / o.dt);
    for (long f = 0; f < frames; ++f) {
      h.Step();
      for (int i = 0; i < h.size(); ++i) h.With(i, [&] { return Sample(*h.player(i).app, noLean, c); });
    }
    std::printf("{\"seed\":%u,\"samples\":%ld,\"onScreen\":%ld,\"share\":%.3f}\n", seed, c.samples, c.onScreen, c.share());
    all.samples += c.samples;
    all.onScreen += c.onScreen;
  }
  std::printf("{\"seeds\":%zu,\"humans\":%d,\"seconds\":%.0f,\"ballLean\":%s,\"samples\":%ld,\"share\":%.3f}\n",
              seeds.size(), humans, seconds, noLean ? "false" : "true", all.samples, all.share());
  return 0;
}
