// zorvanes: the game client. Windowed by default; --headless steps the same app without
// a window; --screenshot renders a number of frames and writes a PNG. It starts in
// "VideoScene" (version check, then the menu) against the backend of --web and the room
// server of --realtime; --start local-match plays this window's player against a
// scripted opponent in the same process instead.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "account/web_config.h"
#include "app/client/client.h"
#include "app/common/ui_script.h"
#include "app/client/local_match.h"
#include "app/client/render_test_scene.h"
#include "app/common/lobby_showcase.h"
#include "app/client/ui/ui_draw.h"
#include "frontend/scenes/front_end_scenes.h"
#include "frontend/level_manager.h"
#include "match/scene/match_setup.h"
#include "platform/core/app.h"
#include "platform/device/device.h"
#include "rooms/room_vocabulary.h"
#include "rooms/realtime_config.h"
#include "weapons/weapon_master.h"

namespace {

// A headless match without a frame count stops at its end or after this much game time:
// a regular match and a long overtime.
constexpr double kHeadlessMatchLimitSeconds = 600.0;
constexpr const char* kLocalMatchStart = "local-match";
// A scripted headless run yields this long per frame: game waits still pass quickly.
constexpr std::chrono::microseconds kScriptFramePause{500};

// Without a display, a screenshot run starts itself again under a private X server.
int ReexecUnderXvfb(int argc, char** argv) {
  // The whole command line is passed on after the program's own name, so the child parses the same
  // options. With -a, xvfb-run looks for a free display number itself.
  std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", argv[0]};
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  std::vector<char*> cargs;
  // These pointers lead into the strings of args, so args must not change from here on. execvp
  // finds the end of the list by the null pointer.
  for (auto& a : args) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  // The 0 keeps a value the user has already set. The marker below is forced with 1, because main
  // checks it to avoid starting a second child when the display is still not set.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  setenv("ZV_XVFB_CHILD", "1", 1);
  // On success this call does not return, so the lines after it run only when the program could
  // not be started.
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
  std::string start = zv::game::kVideoSceneName;
  std::string web;
  std::string script;
  std::string urlOpener;
  cli.add_flag("--headless", opt.headless, "run without a window");
  cli.add_option("--screenshot", opt.screenshot, "write a PNG of the last frame");
  cli.add_option("--frames", opt.frames, "frames to run (0: until quit)");
  cli.add_option("--untimed-frames", opt.untimedFrames, "frames run before the frame rate's clock starts")->check(CLI::NonNegativeNumber);
  cli.add_option("--start", start, "\"VideoScene\" (default), another scene, or \"local-match\"");
  cli.add_option("--scene", scene, "scene to start in (GameScene: the local match)");
  cli.add_option("--web", web, "web backend base address (default: the build setting)");
  cli.add_option("--script", script, "UI walk-through script to run (exit code 5 when a step fails)");
  cli.add_option("--width", opt.width, "window width");
  cli.add_option("--height", opt.height, "window height");
  cli.add_option("--profile", profile, "preferences profile");
  std::string dataDir;
  cli.add_option("--data-dir", dataDir, "folder of the profiles (default: the user's data folder)");
  cli.add_flag("!--no-audio", opt.audio, "no sound output");
  cli.add_flag("--vsync", opt.vsync, "pace frames by the display");
  cli.add_option("--fixed-dt", opt.fixedDt, "seconds per frame instead of the clock");
  cli.add_option("--quality", opt.quality, "quality level: 0 Low, 1 Medium, 2 High")->check(CLI::Range(0, 2));
  cli.add_flag("--touch", opt.touch, "show the on-screen stick without waiting for a touch");
  std::string fire;
  cli.add_option("--fire", fire, "weapon presses WEAPON@SECONDS[@PLAYER],... (pictures of weapons in play)");
  cli.add_option("--url-opener", urlOpener, "program a window hands links to (default: xdg-open)");
  cli.add_option("--realtime", realtime, "room server HOST:PORT (a local match without it runs one in this process)");
  std::vector<std::string> roomTickets;
  cli.add_option("--room-ticket", roomTickets, "a local match's players' room tickets, in order (with --realtime)");
  cli.add_option("--weather", weather, "the local match's weather")->check(CLI::IsMember({zv::game::vocab::room::kMorning, zv::game::vocab::room::kEvening, zv::game::vocab::room::kNight}));
  CLI11_PARSE(cli, argc, argv);

  if (!opt.screenshot.empty()) {
    if (opt.frames <= 0) opt.frames = 1;
    if (opt.fixedDt <= 0.0) opt.fixedDt = 1.0 / 60.0;
    const char* display = std::getenv("DISPLAY");
    if (!opt.headless && (!display || !*display) && !std::getenv("ZV_XVFB_CHILD")) return ReexecUnderXvfb(argc, argv);
  }

  if (!scene.empty()) start = scene;
  if (start == zv::game::kGameSceneName) start = kLocalMatchStart;
  scene = start == kLocalMatchStart ? std::string(zv::game::kGameSceneName) : start;
  std::unique_ptr<zv::client::LocalMatch> match;
  std::shared_ptr<zv::game::ShowcaseServer> showcase;  // outlives the app that talks through it
  std::unique_ptr<zv::App> ownApp;
  if (start == kLocalMatchStart) {
    zv::client::LocalMatchOptions mo;
    mo.server = realtime;
    mo.tickets = roomTickets;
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
    appOptions.dataDir = dataDir;
    ownApp = std::make_unique<zv::App>(appOptions);
    zv::AppScope setup(*ownApp);
    zv::client::RegisterClientContent(*ownApp);
    zv::game::RegisterFrontEnd(*ownApp);
    zv::game::RegisterMatch(*ownApp);
    if (!web.empty()) ownApp->Service<zv::game::WebConfig>().baseUrl = web;
    if (!realtime.empty()) ownApp->Service<zv::game::RealtimeConfig>().SetAddress(realtime);
    showcase = zv::game::RegisterLobbyShowcase(*ownApp);
    if (!ownApp->LoadSceneNow(scene)) {
      std::fprintf(stderr, "zorvanes: no scene named \"%s\"\n", scene.c_str());
      return 2;
    }
  }
  zv::App& app = match ? match->app() : *ownApp;
  zv::AppScope scope(app);
  if (!urlOpener.empty()) app.Service<zv::Device>().SetUrlOpener(urlOpener);

  std::unique_ptr<zv::client::UiScript> walk;
  if (!script.empty()) {
    std::string err;
    walk = zv::client::UiScript::Load(script, err);
    if (!walk) {
      std::fprintf(stderr, "zorvanes: %s\n", err.c_str());
      return 2;
    }
    opt.screenshotRequest = [&walk] { return walk->TakeScreenshotRequest(); };
  }
  zv::client::Client client(app, opt);
  if (walk) {
    const bool headless = opt.headless;
    client.SetStep([&walk, &app, headless](double dt) {
      app.Step(dt);
      if (walk->Step(app)) app.Quit();
      // Headless frames would spin a core while the script waits on a server.
      if (headless) std::this_thread::sleep_for(kScriptFramePause);
    });
  }
  if (match) {
    // Headless with no frame count plays the match to its end.
    const bool untilComplete = opt.headless && opt.frames <= 0;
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
    // By value: these locals end with this block, the step runs long after it.
    client.SetStep([&match, &app, &walk, untilComplete, presses, played = 0.0](double dt) mutable {
      match->Step(dt);
      // a walk-through clicks the window player's HUD
      if (walk && walk->Step(app)) app.Quit();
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
  if (walk) {
    if (!walk->failure().empty()) {
      std::fprintf(stderr, "zorvanes: script: %s\n", walk->failure().c_str());
      if (r.exitCode == 0) r.exitCode = 5;
    } else if (!walk->finished()) {
      std::fprintf(stderr, "zorvanes: script: stopped before its end (frame limit)\n");
      if (r.exitCode == 0) r.exitCode = 5;
    }
  }
  if (!r.error.empty()) std::fprintf(stderr, "zorvanes: %s\n", r.error.c_str());
  if (opt.printSummary) {
    std::string extra = match ? "," + match->SummaryFields() : "";
    if (!opt.screenshot.empty()) extra += ",\"screenshot\":\"" + opt.screenshot + "\"";
    std::printf("{\"scene\":\"%s\",\"frames\":%d,\"timedFrames\":%d,\"seconds\":%.3f,\"fps\":%.1f,\"opaqueMs\":%.2f,"
                "\"objects\":%zu%s}\n",
                scene.c_str(), r.frames, r.timedFrames, r.seconds, r.seconds > 0 ? r.timedFrames / r.seconds : 0.0,
                r.timedFrames > 0 ? 1000.0 * r.opaqueSeconds / r.timedFrames : 0.0, app.scene().objects().size(),
                extra.c_str());
  }
  return r.exitCode;
}
