#include "platform/render/view_volume.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace zv {
namespace {

struct VolumeCase {
  const char* what;
  Vec3 centre;
  float radius;
  bool held;
};
void PrintTo(const VolumeCase& c, std::ostream* os) { *os << c.what; }

// A camera at the origin looking down -z, 90 degrees up and down, square, near 1, far 100:
// at depth d the view spans -d..d across and up.
class ViewVolumeHolds : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(ViewVolumeHolds, OnlyWhatLiesWhollyOutsideIsLeftOut) {
  const VolumeCase& c = GetParam();
  const ViewVolume v(glm::perspective(glm::radians(90.f), 1.f, 1.f, 100.f));
  EXPECT_EQ(v.Holds(c.centre, c.radius), c.held) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewVolumeHolds,
    ::testing::Values(VolumeCase{"straight ahead", {0, 0, -10}, 0.5f, true},
                      VolumeCase{"behind the camera", {0, 0, 10}, 0.5f, false},
                      VolumeCase{"behind, but large enough to reach the view", {0, 0, 3}, 5.f, true},
                      VolumeCase{"beyond the right edge", {12, 0, -10}, 1.f, false},
                      VolumeCase{"across the right edge", {10.5f, 0, -10}, 1.f, true},
                      VolumeCase{"beyond the top edge", {0, 12, -10}, 1.f, false},
                      VolumeCase{"below the bottom edge", {0, -12, -10}, 1.f, false},
                      VolumeCase{"beyond the far plane", {0, 0, -102}, 1.f, false},
                      VolumeCase{"across the far plane", {0, 0, -100.5f}, 1.f, true},
                      VolumeCase{"in front of the near plane", {0, 0, -0.2f}, 0.5f, false}));

// The sun's box: an orthographic volume seen from above, the way the shadow pass uses it.
TEST(ViewVolume, AnOrthographicBoxHoldsWhatIsOverItsSquare) {
  const Mat4 view = glm::lookAt(Vec3(0, 50, 0), Vec3(0), Vec3(0, 0, -1));
  const ViewVolume v(glm::ortho(-40.f, 40.f, -40.f, 40.f, 1.f, 300.f) * view);
  EXPECT_TRUE(v.Holds({39, 0, 39}, 0.1f));
  EXPECT_TRUE(v.Holds({41, 0, 0}, 2.f));
  EXPECT_FALSE(v.Holds({43, 0, 0}, 2.f));
  EXPECT_FALSE(v.Holds({0, 0, -45}, 2.f));
  EXPECT_FALSE(v.Holds({0, 60, 0}, 2.f)) << "above the sun's camera";
}

}  // namespace
}  // namespace zv
