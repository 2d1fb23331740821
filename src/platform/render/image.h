#pragma once
// Pictures as RGBA8 pixel buffers, drawn in code, and the app's library of them by
// name ("portrait/3", "weapon/7", ...). The client uploads them as textures.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/app.h"
#include "platform/render/color.h"

namespace zv {

class Image {
 public:
  Image() = default;
  Image(int w, int h, Color fill = Color::Clear());

  int width() const { return w_; }
  int height() const { return h_; }
  // Rows from the top.
  const std::vector<uint8_t>& pixels() const { return px_; }
  std::vector<uint8_t>& pixels() { return px_; }

  Color Get(int x, int y) const;
  void Set(int x, int y, const Color& c);
  // Alpha-blends `c` over the pixel, with `coverage` 0..1 scaling its alpha.
  void Blend(int x, int y, const Color& c, float coverage = 1.f);

  void Fill(const Color& c);
  void FillRect(float x0, float y0, float x1, float y1, const Color& c);
  // Antialiased shapes in pixel coordinates.
  void FillCircle(float cx, float cy, float r, const Color& c);
  void Ring(float cx, float cy, float r, float thickness, const Color& c);
  void FillRoundRect(float x0, float y0, float x1, float y1, float radius, const Color& c);
  void FillPolygon(const std::vector<Vec2>& points, const Color& c);
  void Line(Vec2 a, Vec2 b, float thickness, const Color& c);
  // Vertical gradient from `top` to `bottom`, blended over what is there.
  void VerticalGradient(const Color& top, const Color& bottom);

 private:
  int w_ = 0, h_ = 0;
  std::vector<uint8_t> px_;
};

class TextureLibrary : public AppService {
 public:
  explicit TextureLibrary(App&) {}
  void Add(const std::string& name, Image image);
  // A picture drawn on first use: a run that never shows it (a headless match) never
  // pays for it.
  void AddMade(const std::string& name, std::function<Image()> make);
  const Image* Find(const std::string& name) const;
  std::shared_ptr<const Image> Shared(const std::string& name) const;
  bool Has(const std::string& name) const { return images_.count(name) != 0 || makers_.count(name) != 0; }
  // Bumps whenever a picture is added or replaced, so a client knows to upload again.
  uint64_t version() const { return version_; }

 private:
  mutable std::map<std::string, std::shared_ptr<const Image>> images_;
  mutable std::map<std::string, std::function<Image()>> makers_;  // not drawn yet
  uint64_t version_ = 0;
};

}  // namespace zv
