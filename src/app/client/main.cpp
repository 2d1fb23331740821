// zorvanes: the game client. Windowed by default; --headless steps the same app without
// a window; --screenshot renders a number of frames and writes a PNG. The match scene is
// played locally: this window's player against a scripted opponent in the same process.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/client/client.h"
#include "app/client/local_match.h"
#include "app/client/render_test_scene.h"
#include "app/client/ui/ui_draw.h"
#include "match/scene/match_setup.h"
#include "weapons/weapon_master.h"
#include "platform/core/app.h"
#include "rooms/room_vocabulary.h"

namespace {

// A headless match without a frame count stops at its end or after this much game time:
// a regular match and a long overtime.
constexpr double kHeadlessMatchLimitSeconds = 600.0;

// Without a display, a screenshot run starts itself again under a private X server.
int ReexecUnderXvfb(int argc, char** argv) {
  std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", argv[0]};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::vector<char*> cargs;
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("ZV_XVFB_CHILD", "1", 1);
  execvp("xvfb-run", cargs.data());
  std::fprintf(stderr, "zorvanes: no display and xvfb-run cannot start\n");
  return 3;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Zorvanes game client"};
  zv::client::ClientOptions opt;
  std::string scene;
  std::string profile = "default";
  std::string realtime;
  std::string weather = zv::game::vocab::room::kMorning;
  cli.add_flag("--headless", opt.headless, "run without a window");
  cli.add_option("--screenshot", opt.screenshot, "write a PNG of the last frame");
  cli.add_option("--frames", opt.frames, "frames to run (0: until quit)");
  cli.add_option("--scene", scene, "scene to start in");
  cli.add_option("--width", opt.width, "window width");
  cli.add_option("--height", opt.height, "window height");
  cli.add_option("--profile", profile, "preferences profile");
  cli.add_flag("!--no-audio", opt.audio, "no sound output");
  cli.add_flag("--vsync", opt.vsync, "pace frames by the display");
  cli.add_option("--fixed-dt", opt.fixedDt, "seconds per frame instead of the clock");
  cli.add_option("--quality", opt.quality, "quality level: 0 Low, 1 Medium, 2 High")->check(CLI::Range(0, 2));
  cli.add_flag("--touch", opt.touch, "show the on-screen stick without waiting for a touch");
  std::string fire;
  cli.add_option("--fire", fire, "weapon presses WEAPON@SECONDS[@PLAYER],... (pictures of weapons in play)");
  cli.add_option("--realtime", realtime, "room server HOST:PORT for the match (default: in this process)");
  cli.add_option("--weather", weather, "the local match's weather")->check(CLI::IsMember({zv::game::vocab::room::kMorning, zv::game::vocab::room::kEvening, zv::game::vocab::room::kNight}));
  CLI11_PARSE(cli, argc, argv);

  if (!opt.screenshot.empty()) {
    if (opt.frames <= 0) opt.frames = 1;
    if (opt.fixedDt <= 0.0) opt.fixedDt = 1.0 / 60.0;
    const char* display = std::getenv("DISPLAY");
    if (!opt.headless && (!display || !*display) && !std::getenv("ZV_XVFB_CHILD")) return ReexecUnderXvfb(argc, argv);
  }

  if (scene.empty()) scene = zv::game::kGameSceneName;
  std::unique_ptr<zv::client::LocalMatch> match;
  std::unique_ptr<zv::App> ownApp;
  if (scene == zv::game::kGameSceneName) {
    zv::client::LocalMatchOptions mo;
    mo.server = realtime;
    mo.weather = weather;
    mo.setup = [](zv::App& a) { zv::client::RegisterClientContent(a); };
    match = std::make_unique<zv::client::LocalMatch>(mo);
    std::string err;
    if (!match->Start(err)) {
      std::fprintf(stderr, "zorvanes: %s\n", err.c_str());
      return 1;
    }
  } else {
    zv::AppOptions appOptions;
    appOptions.profile = profile;
    ownApp = std::make_unique<zv::App>(appOptions);
    zv::AppScope setup(*ownApp);
    zv::client::RegisterClientContent(*ownApp);
    if (!ownApp->LoadSceneNow(scene)) {
      std::fprintf(stderr, "zorvanes: no scene named \"%s\"\n", scene.c_str());
      return 2;
    }
  }
  zv::App& app = match ? match->app() : *ownApp;
  zv::AppScope scope(app);

  zv::client::Client client(app, opt);
  if (match) {
    // Headless with no frame count plays the match to its end.
    const bool untilComplete = opt.headless && opt.frames <= 0;
    double played = 0.0;
    struct Press {
      int weapon;
      double at;
      int player;
    };
    std::vector<Press> presses;
    for (size_t start = 0; start < fire.size();) {
      const size_t end = std::min(fire.find(',', start), fire.size());
      Press p{-1, 0.0, 0};
      if (std::sscanf(fire.substr(start, end - start).c_str(), "%d@%lf@%d", &p.weapon, &p.at, &p.player) >= 2 &&
          p.player >= 0 && p.player < match->harness().size()) {
        presses.push_back(p);
      }
      start = end + 1;
    }
    client.SetStep([&, presses](double dt) mutable {
      match->Step(dt);
      played += dt;
      for (Press& p : presses) {
        if (p.weapon < 0 || played < p.at) continue;
        match->harness().With(p.player, [&] {
          if (auto* m = zv::game::WeaponManager::instance()) m->OnClickLaunchWeapon(p.weapon);
          return 0;
        });
        p.weapon = -1;
      }
      if (untilComplete && (match->complete() || played >= kHeadlessMatchLimitSeconds)) app.Quit();
    });
  }
  zv::client::UiRenderer uiRenderer;
  client.SetUiDraw([&uiRenderer](zv::client::UiFrame& f) { uiRenderer.Draw(f); });
  zv::client::RunResult r = client.Run();
  if (!r.error.empty()) std::fprintf(stderr, "zorvanes: %s\n", r.error.c_str());
  if (opt.printSummary) {
    std::string extra = match ? "," + match->SummaryFields() : "";
    if (!opt.screenshot.empty()) extra += ",\"screenshot\":\"" + opt.screenshot + "\"";
    std::printf("{\"scene\":\"%s\",\"frames\":%d,\"seconds\":%.3f,\"fps\":%.1f,\"objects\":%zu%s}\n", scene.c_str(),
                r.frames, r.seconds, r.seconds > 0 ? r.frames / r.seconds : 0.0, app.scene().objects().size(), extra.c_str());
  }
  return r.exitCode;
}
