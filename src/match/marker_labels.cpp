#include "match/marker_labels.h"

#include <algorithm>
#include <numeric>

namespace zv::game {

namespace {
// A hair of air between two labels that would touch.
constexpr float kLabelGap = 2.f;

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  const ui::Rect i = a.Intersect(b);
  return i.width > 0.f && i.height > 0.f;
}
}  // namespace

std::vector<ui::Rect> SpreadLabels(const std::vector<ui::Rect>& boxes, const ui::Rect& keepOut) {
  std::vector<ui::Rect> out = boxes;
  // From the top down, so a label only ever moves below those already placed.
  std::vector<size_t> order(out.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return out[a].y < out[b].y; });
  std::vector<ui::Rect> placed = {keepOut};
  for (size_t k : order) {
    ui::Rect& r = out[k];
    // each move clears one box and lands lower, so this ends within as many steps
    for (size_t guard = 0; guard <= placed.size(); ++guard) {
      auto hit = std::find_if(placed.begin(), placed.end(), [&](const ui::Rect& p) { return Overlap(p, r); });
      if (hit == placed.end()) break;
      r.y = hit->yMax() + kLabelGap;
    }
    placed.push_back(r);
  }
  return out;
}

}  // namespace zv::game
