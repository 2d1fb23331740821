#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zv::client {

// Writes RGBA8 rows (top first) as a PNG; false with a reason when it cannot.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);
// Reads the current GL framebuffer into RGBA8 rows, top first.
std::vector<uint8_t> ReadFramebuffer(int width, int height);

}  // namespace zv::client
