#pragma once
// Owners of the desktop's SDL, OpenGL, ImGui and audio resources: each one releases what
// it took when it goes out of scope, so a failed set-up and a normal exit unwind alike.
#include <SDL2/SDL.h>

#include "platform/audio/voice_mixer.h"

#include <memory>
#include <string>

namespace zv::client {

// The mixer the audio callback reads.
using AudioMixer = VoiceMixer;

// SDL's video and event subsystems for the life of the object.
class SdlVideo {
 public:
  SdlVideo();
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

struct WindowSettings {
  const char* title = "Zorvanes";
  int width = 1280;
  int height = 720;
  bool vsync = false;
};

// A window with a current OpenGL 3.3 core context and GLEW loaded.
class GlWindow {
 public:
  // Null with `error` set when the window, the context or GLEW cannot be had.
  static std::unique_ptr<GlWindow> Open(const WindowSettings& settings, std::string& error);
  ~GlWindow();
  GlWindow(const GlWindow&) = delete;
  GlWindow& operator=(const GlWindow&) = delete;

  SDL_Window* window() const { return window_; }
  SDL_GLContext context() const { return context_; }
  void DrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }
  // Drawable pixels per window coordinate (above 1 on high-density screens).
  void PixelScale(float& sx, float& sy) const;
  void Swap() const { SDL_GL_SwapWindow(window_); }

 private:
  GlWindow() = default;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

// An ImGui context with its SDL and OpenGL 3 backends attached to a window.
class ImGuiSession {
 public:
  explicit ImGuiSession(const GlWindow& window);
  ~ImGuiSession();
  ImGuiSession(const ImGuiSession&) = delete;
  ImGuiSession& operator=(const ImGuiSession&) = delete;
  void ProcessEvent(const SDL_Event& ev);
  void BeginFrame();
  void EndFrame(int width, int height);
};

// SDL audio fed by a mixer; silently absent when there is no audio device.
class AudioOutput {
 public:
  AudioOutput(AudioMixer& mixer, int rate, int bufferFrames);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  bool ok() const { return device_ != 0; }

 private:
  bool subsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
};

// SDL's text-input events on for the life of the object.
class TextInputScope {
 public:
  TextInputScope() { SDL_StartTextInput(); }
  ~TextInputScope() { SDL_StopTextInput(); }
  TextInputScope(const TextInputScope&) = delete;
  TextInputScope& operator=(const TextInputScope&) = delete;
};

}  // namespace zv::client
