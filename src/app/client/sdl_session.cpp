/*
 * Wraps SDL start-up, the OpenGL window, ImGui and audio output in objects that release what they
 * took in reverse order. The window must exist before ImGuiSession, which hooks its backends to
 * that window and context. Per frame, events go to ProcessEvent, interface code runs between
 * BeginFrame and EndFrame, and the window is swapped last. Audio runs beside this: SDL calls back
 * into the mixer on a thread of its own.
 */
#include "app/client/sdl_session.h"

#include <GL/glew.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "app/client/audio_mixer.h"

namespace zv::client {

SdlVideo::SdlVideo() : ok_(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) {}
SdlVideo::~SdlVideo() {
  // SDL_Quit shuts down all subsystems, so windows and audio outputs have to be gone before this
  // object is.
  if (ok_) SDL_Quit();
}

std::unique_ptr<GlWindow> GlWindow::Open(const WindowSettings& settings, std::string& error) {
  // Attributes only affect windows and contexts created afterwards, so they are all set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  // Owned from here on, so the early returns below also destroy a half-made window or context.
  std::unique_ptr<GlWindow> w(new GlWindow());
  w->window_ = SDL_CreateWindow(settings.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.width, settings.height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (w->window_) w->context_ = SDL_GL_CreateContext(w->window_);
  // With no window the context stays null too, so one test covers both failures.
  if (!w->context_) {
    error = std::string("cannot create an OpenGL 3.3 context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
  // Has to be set before glewInit, or older GLEW versions skip entry points on a core profile.
  glewExperimental = GL_TRUE;
  GLenum glewErr = glewInit();
  glGetError();  // glew leaves an enum error behind on core profiles
  if (glewErr != GLEW_OK) {
    error = std::string("OpenGL set-up failed: ") + reinterpret_cast<const char*>(glewGetErrorString(glewErr));
    return nullptr;
  }
  return w;
}

GlWindow::~GlWindow() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
}

void GlWindow::PixelScale(float& sx, float& sy) const {
  int w = 0, h = 0, winW = 0, winH = 0;
  DrawableSize(w, h);
  SDL_GetWindowSize(window_, &winW, &winH);
  // A window of size 0 gives a scale of 1 instead of a division by zero; 2560 pixels over 1280
  // coordinates gives 2.
  sx = winW > 0 ? static_cast<float>(w) / winW : 1.f;
  sy = winH > 0 ? static_cast<float>(h) / winH : 1.f;
}

ImGuiSession::ImGuiSession(const GlWindow& window) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  // Stops ImGui from saving its window layout to a file on disk.
  ImGui::GetIO().IniFilename = nullptr;
  ImGui_ImplSDL2_InitForOpenGL(window.window(), window.context());
  ImGui_ImplOpenGL3_Init("#version 330");
}

ImGuiSession::~ImGuiSession() {
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

void ImGuiSession::ProcessEvent(const SDL_Event& ev) { ImGui_ImplSDL2_ProcessEvent(&ev); }

void ImGuiSession::BeginFrame() {
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void ImGuiSession::EndFrame(int width, int height) {
  ImGui::Render();
  glViewport(0, 0, width, height);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

namespace {
void AudioCallback(void* user, Uint8* stream, int len) {
  auto* mixer = static_cast<AudioMixer*>(user);
  // SDL counts bytes while the mixer counts stereo frames of two floats, 8 bytes: a len of 4096
  // asks for 512 frames.
  mixer->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2));
}
}  // namespace

AudioOutput::AudioOutput(AudioMixer& mixer, int rate, int bufferFrames) {
  subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (!subsystem_) return;
  SDL_AudioSpec want{}, have{};
  want.freq = rate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(bufferFrames);
  want.callback = AudioCallback;
  // The device keeps this pointer, so the mixer must outlive the AudioOutput.
  want.userdata = &mixer;
  // Allowing no changes makes SDL convert to the hardware's format, so the callback can count on
  // stereo floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // SDL opens devices paused; the callback starts running from here.
  if (device_) SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
  if (device_) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace zv::client
