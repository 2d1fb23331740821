#pragma once
// The desktop front end of an app: SDL2 window, OpenGL 3.3 view, ImGui overlay, SDL
// audio and input. Headless it steps the same app with no window.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/client/controls_overlay.h"
#include "app/client/ui_hook.h"
#include "platform/core/app.h"

namespace zv {
class Device;
}

namespace zv::client {

class WindowInput;

struct ClientOptions {
  // Phone-like landscape window: the interface is laid out for 16:9.
  static constexpr int kDefaultWidth = 1280;
  static constexpr int kDefaultHeight = 720;

  bool headless = false;
  std::string screenshot;  // PNG written after `frames` frames, then the client ends
  int frames = 0;          // 0: run until quit
  // Frames run before the clock starts: a benchmark's warm-up, while meshes are built
  // and the particle effects fill up.
  int untimedFrames = 0;
  int width = kDefaultWidth;
  int height = kDefaultHeight;
  bool audio = true;
  bool vsync = false;
  // Fixed frame time (seconds) instead of the wall clock; screenshots use 1/60 so that
  // the same command gives the same picture.
  double fixedDt = 0.0;
  bool printSummary = true;
  // Quality level 0..2 for this run; -1 keeps the device's.
  int quality = -1;
  // Shows the on-screen stick from the start (it also shows once a finger touches).
  bool touch = false;
  // Asked after each drawn frame: a path to write that frame to, or empty.
  std::function<std::string()> screenshotRequest;
};

struct RunResult {
  int exitCode = 0;
  int frames = 0;
  int timedFrames = 0;   // the frames after the untimed ones
  double seconds = 0.0;  // wall time of the timed frames
  double opaqueSeconds = 0.0;  // the main thread's time in the timed frames' opaque passes
  std::string error;
};

class Client {
 public:
  Client(App& app, ClientOptions options);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  void SetUiDraw(UiDrawFn fn) { uiDraw_ = std::move(fn); }
  // Runs one frame of the world instead of app.Step(dt): several apps stepped together
  // (a local match), of which the client shows and feeds this one.
  void SetStep(std::function<void(double dt)> fn) { step_ = std::move(fn); }
  RunResult Run();

 private:
  struct Window;
  RunResult RunHeadless();
  RunResult RunWindowed();
  std::unique_ptr<Window> OpenWindow(std::string& error);
  // Reads the window's events into the app; false when the window closes.
  bool PumpEvents(Window& win, WindowInput& input);
  void DrawFrame(Window& win);
  void Pace(Device& device, std::chrono::steady_clock::time_point frameStart) const;
  // The timed frames' count and wall time, the clock having started at `start`.
  void FinishTiming(RunResult& r, std::chrono::steady_clock::time_point start) const;
  void StepWorld(double dt);

  App& app_;
  ClientOptions options_;
  UiDrawFn uiDraw_;
  std::function<void(double)> step_;
  ControlsOverlay overlay_;
};

}  // namespace zv::client
