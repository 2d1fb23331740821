// Name labels over the markers never run into one another or into the scoreboard: a
// label that would moves down just clear of what it met; the others stay over their
// markers.
#include <gtest/gtest.h>

#include "match/marker_labels.h"

namespace zv::game {
namespace {

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
  const ui::Rect i = a.Intersect(b);
  return i.width > 0.f && i.height > 0.f;
}

const ui::Rect kScoreboard{380.f, 0.f, 520.f, 116.f};

TEST(MarkerLabels, LabelsMoveClearOfEachOtherAndOfTheScoreboardOnly) {
  struct Case {
    const char* what;
    std::vector<ui::Rect> boxes;
    std::vector<float> expectedTops;
  };
  const Case cases[] = {
      {"apart: untouched", {{100, 300, 80, 22}, {400, 300, 80, 22}}, {300, 300}},
      {"two bots on one spot", {{100, 300, 80, 22}, {110, 305, 80, 22}}, {300, 324}},
      {"three in a heap", {{100, 300, 80, 22}, {100, 300, 80, 22}, {120, 310, 80, 22}}, {300, 324, 348}},
      {"under the scoreboard", {{600, 40, 80, 22}}, {118}},
      {"beside the scoreboard", {{950, 40, 80, 22}}, {40}},
      {"pushed below the board, then clear of one there", {{600, 40, 80, 22}, {600, 120, 80, 22}}, {118, 142}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<ui::Rect> out = SpreadLabels(c.boxes, kScoreboard);
    ASSERT_EQ(out.size(), c.boxes.size());
    for (size_t i = 0; i < out.size(); ++i) {
      EXPECT_FLOAT_EQ(out[i].y, c.expectedTops[i]) << i;
      EXPECT_FLOAT_EQ(out[i].x, c.boxes[i].x) << "labels only move down";
      EXPECT_FALSE(Overlap(out[i], kScoreboard)) << i;
      for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(out[i], out[j])) << i << " and " << j;
    }
  }
}

}  // namespace
}  // namespace zv::game
