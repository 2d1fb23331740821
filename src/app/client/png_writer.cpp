/*
 * Reads the GL back buffer into top-first RGBA rows and writes such rows to a PNG file. Reading
 * needs a current GL context; writing does not use GL.
 */
#include "app/client/png_writer.h"

#include <GL/glew.h>

#include <algorithm>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace zv::client {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
    error = "no picture to write";
    return false;
  }
  std::error_code ec;
  auto parent = std::filesystem::path(path).parent_path();
  // A failure here is not reported by itself; it shows up as a failed write below.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

std::vector<uint8_t> ReadFramebuffer(int width, int height) {
  std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL rows start at the bottom
  std::vector<uint8_t> flipped(px.size());
  size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // The last row read becomes the first: with a height of 3, output row 0 comes from row 2.
    std::copy_n(px.data() + row * (height - 1 - y), row, flipped.data() + row * y);
  }
  // Blending can leave any alpha in the framebuffer, so it is forced to opaque to keep the PNG
  // from showing through.
  for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
  return flipped;
}

}  // namespace zv::client
