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
#include "app/common/lobby_showcase.h"
#include "app/client/ui/ui_draw.h"
#include "match/match_setup.h"
#include "platform/core/app.h"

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
  cli.add_option("--realtime", realtime, "room server HOST:PORT for the match (default: in this process)");
  CLI11_PARSE(cli, argc, argv);

  if (!opt.screenshot.empty()) {
    if (opt.frames <= 0) opt.frames = 1;
    if (opt.fixedDt <= 0.0) opt.fixedDt = 1.0 / 60.0;
    const char* display = std::getenv("DISPLAY");
    if (!opt.headless && (!display || !*display) && !std::getenv("ZV_XVFB_CHILD")) return ReexecUnderXvfb(argc, argv);
  }

  if (scene.empty()) scene = zv::game::kGameSceneName;
  std::unique_ptr<zv::client::LocalMatch> match;
  std::shared_ptr<zv::game::ShowcaseServer> showcase;  // outlives the app that talks through it
  std::unique_ptr<zv::App> ownApp;
  if (scene == zv::game::kGameSceneName) {
    zv::client::LocalMatchOptions mo;
    mo.server = realtime;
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
    showcase = zv::game::RegisterLobbyShowcase(*ownApp);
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
    client.SetStep([&](double dt) {
      match->Step(dt);
      played += dt;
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
