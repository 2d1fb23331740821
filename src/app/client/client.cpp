#include "app/client/client.h"

#include <GL/glew.h>
#include <imgui.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/client/audio_mixer.h"
#include "app/client/controls_overlay.h"
#include "app/client/png_writer.h"
#include "app/client/scene_renderer.h"
#include "app/client/sdl_session.h"
#include "app/client/window_input.h"
#include "platform/audio/audio.h"
#include "platform/core/transform.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"

namespace zv::client {

namespace {

constexpr int kAudioRate = 44100;
constexpr int kAudioBufferFrames = 1024;
// A frame longer than this is played as this long (a window drag, a debugger stop).
constexpr double kMaxFrameSeconds = 0.1;
// Key hints are baked at about twice their height on a 1080-line window, so they stay
// sharp when drawn smaller.
constexpr float kHintBakeSize = 2.f * ControlsOverlay::kHintSize;
constexpr const char* kHintFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

using Clock = std::chrono::steady_clock;

ImFont* LoadHintFont() {
  std::error_code ec;
  // The error_code form does not throw. Without the font the result is null, and the overlay then
  // draws no key hints.
  if (!std::filesystem::exists(kHintFont, ec)) return nullptr;
  return ImGui::GetIO().Fonts->AddFontFromFileTTF(kHintFont, kHintBakeSize);
}

}  // namespace

// Everything a windowed run holds, released in the reverse order of taking it.
struct Client::Window {
  // The order of these members matters, as they are destroyed from the last to the first: the
  // audio output goes before the mixer it was built on, and the renderer and ImGui session go
  // before the GL window and SDL itself.
  SdlVideo sdl;
  std::unique_ptr<GlWindow> gl;
  std::unique_ptr<SceneRenderer> renderer;
  std::unique_ptr<ImGuiSession> imgui;
  std::unique_ptr<AudioMixer> mixer;
  std::unique_ptr<AudioOutput> audio;
  std::unique_ptr<TextInputScope> textInput;
  ImFont* hintFont = nullptr;
  int width = 0, height = 0;
};

Client::Client(App& app, ClientOptions options) : app_(app), options_(std::move(options)) {}
Client::~Client() = default;

RunResult Client::Run() { return options_.headless ? RunHeadless() : RunWindowed(); }

void Client::StepWorld(double dt) {
  if (step_) {
    step_(dt);
  } else {
    app_.Step(dt);
  }
}

void Client::FinishTiming(RunResult& r, Clock::time_point start) const {
  // With 300 frames run and 60 untimed, 240 are timed. A run that ends within its warm-up reports
  // 0 frames and 0 seconds, since `start` was then never moved past the warm-up.
  r.timedFrames = std::max(0, r.frames - options_.untimedFrames);
  r.seconds = r.timedFrames > 0 ? std::chrono::duration<double>(Clock::now() - start).count() : 0.0;
}

RunResult Client::RunHeadless() {
  RunResult r;
  double dt = options_.fixedDt > 0.0 ? options_.fixedDt : 1.0 / 60.0;
  auto start = Clock::now();
  app_.Service<Input>();
  if (options_.quality >= 0) app_.Service<Device>().SetQualityLevel(options_.quality);
  while (!app_.quitRequested() && (options_.frames <= 0 || r.frames < options_.frames)) {
    // Checked before the step, so the clock starts just ahead of the first timed frame. With no
    // untimed frames that is the very first one.
    if (r.frames == options_.untimedFrames) start = Clock::now();
    StepWorld(dt);
    ++r.frames;
  }
  FinishTiming(r, start);
  // The frames have been run all the same; only the exit code and error tell the caller that no
  // picture was made.
  if (!options_.screenshot.empty()) {
    r.error = "--screenshot needs a window (run under a display or Xvfb)";
    r.exitCode = 2;
  }
  return r;
}

std::unique_ptr<Client::Window> Client::OpenWindow(std::string& error) {
  auto w = std::make_unique<Window>();
  if (!w->sdl.ok()) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    return nullptr;
  }
  WindowSettings settings;
  settings.width = options_.width;
  settings.height = options_.height;
  settings.vsync = options_.vsync && options_.screenshot.empty();
  // The window comes first because the renderer's set-up needs its GL context. On any failure the
  // half-filled Window is destroyed on return, which releases what was already taken.
  w->gl = GlWindow::Open(settings, error);
  if (!w->gl) return nullptr;
  w->renderer = std::make_unique<SceneRenderer>();
  std::string err;
  if (!w->renderer->Init(err)) {
    error = "OpenGL set-up failed: " + err;
    return nullptr;
  }
  w->imgui = std::make_unique<ImGuiSession>(*w->gl);
  w->hintFont = LoadHintFont();
  if (options_.audio) {
    w->mixer = std::make_unique<AudioMixer>(kAudioRate);
    w->audio = std::make_unique<AudioOutput>(*w->mixer, kAudioRate, kAudioBufferFrames);
  }
  w->textInput = std::make_unique<TextInputScope>();
  return w;
}

RunResult Client::RunWindowed() {
  RunResult r;
  std::unique_ptr<Window> win = OpenWindow(r.error);
  if (!win) {
    r.exitCode = 3;
    return r;
  }
  Device& device = app_.Service<Device>();
  if (options_.quality >= 0) device.SetQualityLevel(options_.quality);
  device.SetClipboardWriter([](const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; });
  // A window has a desktop to open links in (the refer-code mail); headless runs only record them.
  device.SetUrlLaunching(true);
  WindowInput input(app_);
  overlay_.SetTouch(options_.touch);
  auto start = Clock::now();
  auto last = start;
  bool running = true;
  while (running && !app_.quitRequested()) {
    auto frameStart = Clock::now();
    if (r.frames == options_.untimedFrames) start = frameStart;
    running = PumpEvents(*win, input);

    auto now = Clock::now();
    double dt = options_.fixedDt > 0.0 ? options_.fixedDt
                                       : std::min(std::chrono::duration<double>(now - last).count(), kMaxFrameSeconds);
    last = now;
    StepWorld(dt);
    ++r.frames;
    DrawFrame(*win);
    if (r.frames > options_.untimedFrames) r.opaqueSeconds += win->renderer->stats().opaqueSeconds;

    if (options_.screenshotRequest) {
      if (std::string shot = options_.screenshotRequest(); !shot.empty()) {
        std::string werr;
        if (!WritePng(shot, win->width, win->height, ReadFramebuffer(win->width, win->height), werr)) {
          app_.log().Warn("screenshot: " + werr);
        }
      }
    }
    const bool lastFrame = options_.frames > 0 && r.frames >= options_.frames;
    if (lastFrame && !options_.screenshot.empty()) {
      std::string werr;
      if (!WritePng(options_.screenshot, win->width, win->height, ReadFramebuffer(win->width, win->height), werr)) {
        r.error = werr;
        r.exitCode = 4;
      }
    }
    win->gl->Swap();
    if (lastFrame) running = false;
    Pace(device, frameStart);
  }
  device.SetClipboardWriter({});  // SDL goes with the window
  FinishTiming(r, start);
  return r;
}

bool Client::PumpEvents(Window& win, WindowInput& input) {
  // The size is read anew each frame and handed out before the events are polled, so a resized
  // window is known to Screen, Device and Input before the world steps.
  win.gl->DrawableSize(win.width, win.height);
  app_.Service<Screen>().SetSize(win.width, win.height);
  app_.Service<Device>().SetScreenSize(win.width, win.height);
  app_.Service<Input>().SetWindowSize(win.width, win.height);
  float sx = 1.f, sy = 1.f;
  win.gl->PixelScale(sx, sy);
  input.BeginFrame(win.width, win.height, sx, sy);
  bool running = true;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    win.imgui->ProcessEvent(ev);
    // A closing event does not stop the loop; the rest of the queue is still drained. ImGui sees
    // each event first but does not keep it from the app's input.
    if (!input.Handle(ev)) running = false;
  }
  // One touch is enough to turn the stick on, and nothing here turns it off again. Apply follows,
  // so the step of this same frame already meets the right stick radius.
  if (input.touchSeen()) overlay_.SetTouch(true);
  overlay_.Apply(app_);
  return running;
}

void Client::DrawFrame(Window& win) {
  SceneRenderer& renderer = *win.renderer;
  renderer.SetQuality(app_.Service<Device>().qualityLevel());
  Audio& audio = app_.Service<Audio>();
  // The listener is placed before the voices are collected, falling back to the current camera
  // when the scene has no place for it. With neither, the listener stays where it was.
  if (!audio.PlaceListenerFromScene()) {
    if (Camera* cam = CurrentCamera(app_.scene())) audio.SetListener(cam->transform().position(), cam->transform().rotation());
  }
  if (win.mixer) win.mixer->Update(audio.CollectVoices());

  renderer.Render(app_, win.width, win.height);

  win.imgui->BeginFrame();
  // The on-screen controls go first, so that the interface's panels cover them.
  overlay_.Draw(app_, win.width, win.height, ImGui::GetBackgroundDrawList(), win.hintFont);
  if (uiDraw_) {
    UiFrame frame{app_, win.width, win.height, [&](const std::string& name) -> void* {
                    // ImGui passes textures as opaque pointers, so the GL name travels inside one;
                    // name 0 becomes null, which tells the interface that there is no texture.
                    GLuint id = renderer.Texture(app_, name);
                    return id ? reinterpret_cast<void*>(static_cast<intptr_t>(id)) : nullptr;
                  }};
    uiDraw_(frame);
  }
  overlay_.DrawBackHint(app_, win.height, ImGui::GetForegroundDrawList(), win.hintFont);
  win.imgui->EndFrame(win.width, win.height);
}

void Client::Pace(Device& device, Clock::time_point frameStart) const {
  // keep to the device's frame-rate target unless the display paces us
  int target = device.targetFrameRate();
  if (options_.fixedDt > 0.0 || options_.vsync || target <= 0) return;
  auto budget = std::chrono::duration<double>(1.0 / target);
  auto spent = Clock::now() - frameStart;
  // At a target of 50 the budget is 20 ms, so a frame that took 12 ms sleeps for 8. A frame over
  // budget does not sleep, and its excess is not made up.
  if (spent < budget) std::this_thread::sleep_for(budget - spent);
}

}  // namespace zv::client
