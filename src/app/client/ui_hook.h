#pragma once
// Where the interface's drawing joins the client's frame.
#include <functional>
#include <string>

#include "platform/core/app.h"

namespace zv::client {

struct UiFrame {
  App& app;
  int width = 0;   // window pixels
  int height = 0;
  // A picture of the app's TextureLibrary as an ImGui texture id (an OpenGL texture
  // name); null when there is no picture of that name.
  std::function<void*(const std::string& name)> texture;
};

// Called every frame between ImGui::NewFrame() and ImGui::Render(), after the 3D view is
// drawn, with the app's current scene already stepped. It draws with ImGui only; the
// client owns the ImGui context, its backends, fonts and the GL state around it.
using UiDrawFn = std::function<void(UiFrame&)>;

}  // namespace zv::client
