#include "app/client/client.h"

#include <GL/glew.h>
#include <SDL2/SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "app/client/audio_mixer.h"
#include "app/client/png_writer.h"
#include "app/client/scene_renderer.h"
#include "app/client/sdl_keys.h"
#include "platform/audio/audio.h"
#include "platform/core/transform.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/input/touch_controls.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"
#include "platform/ui/ui_system.h"

namespace zv::client {

namespace {

constexpr int kAudioRate = 44100;
constexpr int kAudioBufferFrames = 1024;
// A frame longer than this is played as this long (a window drag, a debugger stop).
constexpr double kMaxFrameSeconds = 0.1;

using Clock = std::chrono::steady_clock;

std::optional<ui::UiKey> UiKeyFor(SDL_Keycode k) {
  switch (k) {
    case SDLK_BACKSPACE: return ui::UiKey::Backspace;
    case SDLK_DELETE: return ui::UiKey::Delete;
    case SDLK_LEFT: return ui::UiKey::Left;
    case SDLK_RIGHT: return ui::UiKey::Right;
    case SDLK_HOME: return ui::UiKey::Home;
    case SDLK_END: return ui::UiKey::End;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return ui::UiKey::Enter;
    case SDLK_ESCAPE: return ui::UiKey::Escape;
    default: return std::nullopt;
  }
}

void AudioCallback(void* user, Uint8* stream, int len) {
  auto* mixer = static_cast<AudioMixer*>(user);
  mixer->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2));
}

ImU32 Rgba(int r, int g, int b, int a = 255) { return IM_COL32(r, g, b, a); }

// The client's own stick and buttons, for scenes that ask for them.
void DrawTouchControls(App& app, int width, int height) {
  TouchControls* tc = app.FindObjectOfType<TouchControls>();
  if (!tc) return;
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  Vec2 s{width / 1920.f, height / 1080.f};
  float k = std::min(s.x, s.y);
  auto P = [&](Vec2 c) { return ImVec2(c.x * s.x, c.y * s.y); };
  Input& in = app.Service<Input>();
  if (tc->showJoystick) {
    const TouchJoystick& j = in.joystick();
    dl->AddCircleFilled(P(j.centre()), j.radius() * k, Rgba(20, 24, 40, 120), 48);
    dl->AddCircle(P(j.centre()), j.radius() * k, Rgba(255, 255, 255, 170), 48, 4.f * k);
    dl->AddCircleFilled(P(j.knob()), j.radius() * 0.42f * k, Rgba(240, 240, 255, 210), 32);
  }
  if (tc->showButtons) {
    bool jump = in.GetButton("Fire1"), dodge = in.GetButton("Fire2");
    dl->AddCircleFilled(P(tc->jumpCentre), tc->buttonRadius * k, jump ? Rgba(255, 214, 90) : Rgba(250, 159, 32, 220), 40);
    dl->AddCircleFilled(P(tc->dodgeCentre), tc->buttonRadius * k, dodge ? Rgba(150, 235, 255) : Rgba(40, 207, 255, 220), 40);
    // an up chevron for jump, a side arrow for dodge
    Vec2 jc = tc->jumpCentre, dc = tc->dodgeCentre;
    float r = tc->buttonRadius * 0.45f;
    dl->AddTriangleFilled(P(jc + Vec2(0, -r)), P(jc + Vec2(r, r * 0.6f)), P(jc + Vec2(-r, r * 0.6f)), Rgba(255, 255, 255));
    dl->AddTriangleFilled(P(dc + Vec2(r, 0)), P(dc + Vec2(-r * 0.6f, -r)), P(dc + Vec2(-r * 0.6f, r)), Rgba(255, 255, 255));
  }
}

}  // namespace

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

RunResult Client::RunHeadless() {
  RunResult r;
  double dt = options_.fixedDt > 0.0 ? options_.fixedDt : 1.0 / 60.0;
  auto start = Clock::now();
  app_.Service<Input>();
  while (!app_.quitRequested() && (options_.frames <= 0 || r.frames < options_.frames)) {
    StepWorld(dt);
    ++r.frames;
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!options_.screenshot.empty()) {
    r.error = "--screenshot needs a window (run under a display or Xvfb)";
    r.exitCode = 2;
  }
  return r;
}

RunResult Client::RunWindowed() {
  RunResult r;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    r.error = std::string("cannot open a window: ") + SDL_GetError();
    r.exitCode = 3;
    return r;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("Zorvanes", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options_.width,
                                        options_.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) {
    r.error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
    r.exitCode = 3;
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return r;
  }
  SDL_GL_MakeCurrent(window, gl);
  SDL_GL_SetSwapInterval(options_.vsync && options_.screenshot.empty() ? 1 : 0);
  glewExperimental = GL_TRUE;
  GLenum glewErr = glewInit();
  glGetError();  // glew leaves an enum error behind on core profiles
  std::string err;
  auto renderer = std::make_unique<SceneRenderer>();
  if (glewErr != GLEW_OK || !renderer->Init(err)) {
    r.error = "OpenGL set-up failed: " + (glewErr != GLEW_OK ? std::string(reinterpret_cast<const char*>(glewGetErrorString(glewErr))) : err);
    r.exitCode = 3;
    renderer.reset();
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return r;
  }

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window, gl);
  ImGui_ImplOpenGL3_Init("#version 330");

  std::unique_ptr<AudioMixer> mixer;
  SDL_AudioDeviceID audioDev = 0;
  if (options_.audio && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    mixer = std::make_unique<AudioMixer>(kAudioRate);
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kAudioBufferFrames;
    want.callback = AudioCallback;
    want.userdata = mixer.get();
    audioDev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audioDev) SDL_PauseAudioDevice(audioDev, 0);
  }

  Input& input = app_.Service<Input>();
  Device& device = app_.Service<Device>();
  Screen& screen = app_.Service<Screen>();
  bool uiTookPress = false;
  const char* heldButton = nullptr;
  auto start = Clock::now();
  auto last = start;
  bool running = true;
  SDL_StartTextInput();
  while (running && !app_.quitRequested()) {
    auto frameStart = Clock::now();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    screen.SetSize(w, h);
    device.SetScreenSize(w, h);
    input.SetWindowSize(w, h);
    ui::UiSystem* uiSys = &app_.scene().System<ui::UiSystem>();

    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      ImGui_ImplSDL2_ProcessEvent(&ev);
      int winW = 0, winH = 0;
      SDL_GetWindowSize(window, &winW, &winH);
      float px = winW > 0 ? static_cast<float>(w) / winW : 1.f, py = winH > 0 ? static_cast<float>(h) / winH : 1.f;
      switch (ev.type) {
        case SDL_QUIT: running = false; break;
        case SDL_WINDOWEVENT:
          if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.ReleaseAll();
          break;
        case SDL_KEYDOWN:
          if (!ev.key.repeat) {
            if (auto k = UiKeyFor(ev.key.keysym.sym); k && uiSys->KeyDown(*k)) break;
            if (!uiSys->focusedField()) input.KeyDown(KeyFromScancode(ev.key.keysym.scancode));
          } else if (auto k = UiKeyFor(ev.key.keysym.sym)) {
            uiSys->KeyDown(*k);
          }
          break;
        case SDL_KEYUP: input.KeyUp(KeyFromScancode(ev.key.keysym.scancode)); break;
        case SDL_TEXTINPUT:
          if (!uiSys->TextInput(ev.text.text)) input.TextInput(ev.text.text);
          break;
        case SDL_MOUSEBUTTONDOWN:
          if (ev.button.button == SDL_BUTTON_LEFT) {
            Vec2 p{ev.button.x * px, ev.button.y * py};
            TouchControls* tc = app_.FindObjectOfType<TouchControls>();
            heldButton = tc ? tc->ButtonAt(p / Vec2(w / 1920.f, h / 1080.f)) : nullptr;
            if (heldButton) {
              input.SetVirtualButton(heldButton, true);
              uiTookPress = true;
            } else {
              uiTookPress = uiSys->PointerDown(p);
            }
            input.SetPointerOverInterface(uiTookPress);
            input.PointerDown(p);
          }
          break;
        case SDL_MOUSEMOTION: {
          Vec2 p{ev.motion.x * px, ev.motion.y * py};
          uiSys->PointerMove(p);
          input.PointerMove(p);
          break;
        }
        case SDL_MOUSEBUTTONUP:
          if (ev.button.button == SDL_BUTTON_LEFT) {
            Vec2 p{ev.button.x * px, ev.button.y * py};
            if (heldButton) input.SetVirtualButton(heldButton, false);
            heldButton = nullptr;
            uiSys->PointerUp(p);
            input.PointerUp();
            input.SetPointerOverInterface(false);
            uiTookPress = false;
          }
          break;
        case SDL_MOUSEWHEEL: {
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          if (!uiSys->Scroll({mx * px, my * py}, {static_cast<float>(ev.wheel.x), static_cast<float>(ev.wheel.y)})) {
            input.Scroll(static_cast<float>(ev.wheel.y));
          }
          break;
        }
        default: break;
      }
    }

    auto now = Clock::now();
    double dt = options_.fixedDt > 0.0 ? options_.fixedDt : std::min(std::chrono::duration<double>(now - last).count(), kMaxFrameSeconds);
    last = now;
    StepWorld(dt);
    ++r.frames;

    renderer->SetQuality(device.qualityLevel());
    Audio& audio = app_.Service<Audio>();
    if (Camera* cam = CurrentCamera(app_.scene())) audio.SetListener(cam->transform().position(), cam->transform().rotation());
    if (mixer) mixer->Update(audio.CollectVoices());

    renderer->Render(app_, w, h);

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    if (uiDraw_) {
      UiFrame frame{app_, w, h, [&](const std::string& name) -> void* {
                      GLuint id = renderer->Texture(app_, name);
                      return id ? reinterpret_cast<void*>(static_cast<intptr_t>(id)) : nullptr;
                    }};
      uiDraw_(frame);
    }
    DrawTouchControls(app_, w, h);
    ImGui::Render();
    glViewport(0, 0, w, h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());

    if (options_.screenshotRequest) {
      if (std::string shot = options_.screenshotRequest(); !shot.empty()) {
        std::string werr;
        if (!WritePng(shot, w, h, ReadFramebuffer(w, h), werr)) app_.log().Warn("screenshot: " + werr);
      }
    }
    if (!options_.screenshot.empty() && options_.frames > 0 && r.frames >= options_.frames) {
      auto px = ReadFramebuffer(w, h);
      std::string werr;
      if (!WritePng(options_.screenshot, w, h, px, werr)) {
        r.error = werr;
        r.exitCode = 4;
      }
      running = false;
    }
    SDL_GL_SwapWindow(window);
    if (options_.screenshot.empty() && options_.frames > 0 && r.frames >= options_.frames) running = false;

    // keep to the device's frame-rate target unless the display paces us
    int target = device.targetFrameRate();
    if (options_.fixedDt <= 0.0 && !options_.vsync && target > 0) {
      auto budget = std::chrono::duration<double>(1.0 / target);
      auto spent = Clock::now() - frameStart;
      if (spent < budget) std::this_thread::sleep_for(budget - spent);
    }
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  SDL_StopTextInput();
  if (audioDev) SDL_CloseAudioDevice(audioDev);
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  renderer.reset();
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return r;
}

}  // namespace zv::client
