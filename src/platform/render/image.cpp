#include "platform/render/image.h"

#include <algorithm>
#include <cmath>

namespace zv {

namespace {
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
// A ramp one pixel wide: 0.5 inside the edge is full, on the edge half, 0.5 outside nothing.
float Coverage(float signedDistance) { return std::clamp(0.5f - signedDistance, 0.f, 1.f); }
}  // namespace

// Negative sizes become 0. The buffer size reads w_ and h_, which works because they are declared
// before px_ and so initialised first.
Image::Image(int w, int h, Color fill) : w_(std::max(w, 0)), h_(std::max(h, 0)), px_(static_cast<size_t>(w_) * h_ * 4) {
  Fill(fill);
}

Color Image::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return Color::Clear();
  const uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  return Color::Bytes(p[0], p[1], p[2], p[3]);
}

void Image::Set(int x, int y, const Color& c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  // Channels above 1 saturate at 255 here, so emission brightness is not kept.
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
}

void Image::Blend(int x, int y, const Color& c, float coverage) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float a = std::clamp(c.a * coverage, 0.f, 1.f);
  if (a <= 0.f) return;
  Color d = Get(x, y);
  float outA = a + d.a * (1.f - a);
  if (outA <= 0.f) return;
  // Weights each colour by its alpha and divides by the total, as the stored colour is not
  // premultiplied. Over a fully transparent pixel the source colour comes through unchanged,
  // without darkening from the hidden colour.
  auto mix = [&](float s, float dst) { return (s * a + dst * d.a * (1.f - a)) / outA; };
  Set(x, y, {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), outA});
}

void Image::Fill(const Color& c) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) Set(x, y, c);
}

void Image::FillRect(float x0, float y0, float x1, float y1, const Color& c) {
  // Every touched pixel gets full coverage: x from 1.2 to 3.5 fills columns 1, 2 and 3.
  for (int y = std::max(0, static_cast<int>(y0)); y < std::min(h_, static_cast<int>(std::ceil(y1))); ++y)
    for (int x = std::max(0, static_cast<int>(x0)); x < std::min(w_, static_cast<int>(std::ceil(x1))); ++x) Blend(x, y, c);
}

void Image::FillCircle(float cx, float cy, float r, const Color& c) {
  // The extra pixel on each side leaves room for the soft edge beyond the radius.
  int y0 = std::max(0, static_cast<int>(cy - r - 1)), y1 = std::min(h_ - 1, static_cast<int>(cy + r + 1));
  int x0 = std::max(0, static_cast<int>(cx - r - 1)), x1 = std::min(w_ - 1, static_cast<int>(cx + r + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r;
      Blend(x, y, c, Coverage(d));
    }
}

void Image::Ring(float cx, float cy, float r, float thickness, const Color& c) {
  float ro = r + thickness * 0.5f;
  int y0 = std::max(0, static_cast<int>(cy - ro - 1)), y1 = std::min(h_ - 1, static_cast<int>(cy + ro + 1));
  int x0 = std::max(0, static_cast<int>(cx - ro - 1)), x1 = std::min(w_ - 1, static_cast<int>(cx + ro + 1));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      // Distance from the ring's middle line less half the thickness: with r = 10 and thickness 4,
      // a pixel 11 from the centre gives 1 - 2 = -1, fully covered.
      float d = std::abs(std::hypot(x + 0.5f - cx, y + 0.5f - cy) - r) - thickness * 0.5f;
      Blend(x, y, c, Coverage(d));
    }
}

void Image::FillRoundRect(float x0, float y0, float x1, float y1, float radius, const Color& c) {
  float hx = (x1 - x0) * 0.5f, hy = (y1 - y0) * 0.5f, cx = x0 + hx, cy = y0 + hy;
  // Limited to half the shorter side, so a large radius gives fully rounded ends instead of a
  // negative inner rectangle.
  radius = std::min({radius, hx, hy});
  for (int y = std::max(0, static_cast<int>(y0) - 1); y < std::min(h_, static_cast<int>(y1) + 2); ++y)
    for (int x = std::max(0, static_cast<int>(x0) - 1); x < std::min(w_, static_cast<int>(x1) + 2); ++x) {
      // Symmetry folds the four corners into one; qx and qy are offsets from the inner rectangle
      // that remains after taking the radius off each side.
      float qx = std::abs(x + 0.5f - cx) - (hx - radius), qy = std::abs(y + 0.5f - cy) - (hy - radius);
      float outside = std::hypot(std::max(qx, 0.f), std::max(qy, 0.f));
      // Outside the inner rectangle the first term counts, inside it the negative second one. With
      // half sizes 10 and 5 and radius 2, a point 9.5 right of centre has qx = 1.5, so d = -0.5.
      float d = outside + std::min(std::max(qx, qy), 0.f) - radius;
      Blend(x, y, c, Coverage(d));
    }
}

void Image::FillPolygon(const std::vector<Vec2>& pts, const Color& c) {
  if (pts.size() < 3) return;
  float minY = pts[0].y, maxY = pts[0].y, minX = pts[0].x, maxX = pts[0].x;
  for (auto& p : pts) {
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  // 4x4 supersampled even-odd fill
  for (int y = std::max(0, static_cast<int>(minY)); y <= std::min(h_ - 1, static_cast<int>(maxY)); ++y)
    for (int x = std::max(0, static_cast<int>(minX)); x <= std::min(w_ - 1, static_cast<int>(maxX)); ++x) {
      int inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          float px = x + (sx + 0.5f) / 4.f, py = y + (sy + 0.5f) / 4.f;
          bool in = false;
          for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
            // An edge counts only when its ends lie on different sides of the sample's row, which
            // also rules out horizontal edges and their zero divisor. Each crossing to the right
            // flips the state; an odd total means inside.
            if ((pts[i].y > py) != (pts[j].y > py) &&
                px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
              in = !in;
          }
          inside += in;
        }
      // Eight of the sixteen samples inside give half coverage.
      if (inside) Blend(x, y, c, inside / 16.f);
    }
}

void Image::Line(Vec2 a, Vec2 b, float thickness, const Color& c) {
  float half = thickness * 0.5f;
  int x0 = std::max(0, static_cast<int>(std::min(a.x, b.x) - half - 1));
  int x1 = std::min(w_ - 1, static_cast<int>(std::max(a.x, b.x) + half + 1));
  int y0 = std::max(0, static_cast<int>(std::min(a.y, b.y) - half - 1));
  int y1 = std::min(h_ - 1, static_cast<int>(std::max(a.y, b.y) + half + 1));
  Vec2 ab = b - a;
  // The floor lets a line with equal ends avoid dividing by zero; it becomes a dot as wide as the
  // thickness.
  float len2 = std::max(glm::dot(ab, ab), 1e-6f);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      Vec2 p{x + 0.5f, y + 0.5f};
      // Holding t within the segment makes the ends round.
      float t = std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f);
      float d = glm::length(p - (a + ab * t)) - half;
      Blend(x, y, c, Coverage(d));
    }
}

void Image::VerticalGradient(const Color& top, const Color& bottom) {
  for (int y = 0; y < h_; ++y) {
    // The first row is exactly top and the last exactly bottom; a single row takes top.
    Color c = LerpColor(top, bottom, h_ > 1 ? static_cast<float>(y) / (h_ - 1) : 0.f);
    for (int x = 0; x < w_; ++x) Blend(x, y, c);
  }
}

void TextureLibrary::Add(const std::string& name, Image image) {
  makers_.erase(name);
  images_[name] = std::make_shared<const Image>(std::move(image));
  ++version_;
}

void TextureLibrary::AddMade(const std::string& name, std::function<Image()> make) {
  images_.erase(name);
  makers_[name] = std::move(make);
  ++version_;
}

std::shared_ptr<const Image> TextureLibrary::Shared(const std::string& name) const {
  if (auto it = images_.find(name); it != images_.end()) return it->second;
  auto maker = makers_.find(name);
  if (maker == makers_.end()) return nullptr;
  auto made = std::make_shared<const Image>(maker->second());
  makers_.erase(maker);
  images_[name] = made;
  return made;
}

const Image* TextureLibrary::Find(const std::string& name) const { return Shared(name).get(); }

}  // namespace zv
