// Opens the real client under the X server the test script starts, renders scenes and
// checks the pictures: written to build/screenshots/ for people to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/wait.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

struct Picture {
  int w = 0, h = 0;
  std::vector<unsigned char> px;
  const unsigned char* At(int x, int y) const { return &px[(static_cast<size_t>(y) * w + x) * 4]; }
};

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

int RunClient(const std::string& args) {
  std::string cmd = std::string("LIBGL_ALWAYS_SOFTWARE=1 \"") + ZV_CLIENT_EXE + "\" --no-audio " + args + " > /dev/null";
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Picture Load(const std::string& path) {
  Picture p;
  int n = 0;
  unsigned char* data = stbi_load(path.c_str(), &p.w, &p.h, &n, 4);
  if (data) {
    p.px.assign(data, data + static_cast<size_t>(p.w) * p.h * 4);
    stbi_image_free(data);
  }
  return p;
}

// Distinct colours in a region, quantised to 5 bits per channel.
size_t DistinctColours(const Picture& p, int x0, int y0, int x1, int y1) {
  std::set<uint32_t> seen;
  for (int y = y0; y < y1; y += 2)
    for (int x = x0; x < x1; x += 2) {
      const unsigned char* c = p.At(x, y);
      seen.insert((c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3));
    }
  return seen.size();
}

bool HasColourNear(const Picture& p, int x0, int y0, int x1, int y1, int r, int g, int b, int tolerance) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* c = p.At(x, y);
      if (std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance && std::abs(c[2] - b) <= tolerance) return true;
    }
  return false;
}

class ClientWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveDisplay()) GTEST_SKIP() << "no X display: scripts/test.sh starts Xvfb for this test";
  }
  std::string Shot(const std::string& name) { return std::string(ZV_SCREENSHOT_DIR) + "/" + name + ".png"; }
  // Scene `scene` at quality level `q` after `frames` frames, 1280 x 720, saved as `name`q.
  Picture AtQuality(const std::string& scene, const std::string& name, int q, int frames) {
    std::string path = Shot(name + std::to_string(q));
    EXPECT_EQ(RunClient("--scene " + scene + " --quality " + std::to_string(q) + " --frames " + std::to_string(frames) +
                        " --width 1280 --height 720 --screenshot \"" + path + "\""),
              0);
    return Load(path);
  }
};

TEST_F(ClientWindow, RenderTestSceneShowsMeshesAndControls) {
  std::string path = Shot("render_test");
  ASSERT_EQ(RunClient("--scene RenderTest --touch --frames 20 --width 960 --height 540 --screenshot \"" + path + "\""), 0);
  Picture p = Load(path);
  ASSERT_EQ(p.w, 960);
  ASSERT_EQ(p.h, 540);
  // the 3D area: sky, pitch, shapes, characters
  EXPECT_GT(DistinctColours(p, 200, 40, 760, 400), 60u);
  // the control area: the jump button in the team orange, bottom right
  EXPECT_TRUE(HasColourNear(p, 780, 380, 960, 540, 230, 150, 40, 30)) << "jump button missing";
  // the stick, bottom left, is drawn over the pitch in light grey
  EXPECT_TRUE(HasColourNear(p, 0, 330, 220, 540, 210, 212, 225, 20)) << "joystick knob missing";
  EXPECT_GT(DistinctColours(p, 0, 330, 220, 540), 8u);
}

TEST_F(ClientWindow, GrayscaleEffectDrainsTheViewButNotTheControls) {
  std::string path = Shot("render_test_gray");
  ASSERT_EQ(RunClient("--scene RenderTestGray --frames 10 --width 960 --height 540 --screenshot \"" + path + "\""), 0);
  Picture p = Load(path);
  ASSERT_EQ(p.w, 960);
  int coloured = 0, samples = 0;
  for (int y = 40; y < 380; y += 7)
    for (int x = 250; x < 700; x += 7) {
      const unsigned char* c = p.At(x, y);
      coloured += std::max({std::abs(c[0] - c[1]), std::abs(c[1] - c[2]), std::abs(c[0] - c[2])}) > 6;
      ++samples;
    }
  EXPECT_LT(coloured, samples / 50) << "the 3D view should be grey";
  EXPECT_GT(DistinctColours(p, 250, 40, 700, 380), 10u) << "grey, not blank";
  EXPECT_TRUE(HasColourNear(p, 780, 380, 960, 540, 230, 150, 40, 30)) << "controls keep their colour";
}

// The local match during its countdown (the ball and both characters in view) and a few
// seconds into play: pitch, walls and sky under the HUD's score bar, clock and controls.
// A desktop shows the keys beside the buttons and no stick; with touch, the stick.
TEST_F(ClientWindow, MatchSceneWhenTheGameHasOne) {
  struct Case {
    const char* name;
    int frames;
    bool touch;
  };
  for (const Case& c : {Case{"game_scene", 60, false}, Case{"game_scene_play", 480, false}, Case{"game_scene_touch", 60, true}}) {
    SCOPED_TRACE(c.name);
    std::string path = Shot(c.name);
    ASSERT_EQ(RunClient(std::string("--scene GameScene ") + (c.touch ? "--touch " : "") + "--frames " +
                        std::to_string(c.frames) + " --width 1280 --height 720 --screenshot \"" + path + "\""),
              0);
    Picture p = Load(path);
    ASSERT_EQ(p.w, 1280);
    ASSERT_EQ(p.h, 720);
    // the 3D area between the score bar and the controls: sky, walls, goal, pitch lines
    EXPECT_GT(DistinctColours(p, 280, 90, 1000, 440), 30u);
    EXPECT_TRUE(HasColourNear(p, 280, 300, 1000, 440, 80, 180, 80, 45)) << "pitch green missing";
    // the score bar, top centre: red's score in orange, blue's in light blue, the clock in white
    EXPECT_GT(DistinctColours(p, 460, 10, 820, 80), 8u);
    EXPECT_TRUE(HasColourNear(p, 460, 10, 640, 80, 250, 159, 32, 30)) << "red score missing";
    EXPECT_TRUE(HasColourNear(p, 640, 10, 820, 80, 40, 207, 255, 30)) << "blue score missing";
    EXPECT_TRUE(HasColourNear(p, 580, 20, 700, 70, 255, 255, 255, 20)) << "clock missing";
    // the local player is blue, so the jump button wears the blue set (dodge is left of x 1110)
    EXPECT_TRUE(HasColourNear(p, 1120, 480, 1280, 720, 40, 207, 255, 30)) << "blue jump button missing";
    EXPECT_FALSE(HasColourNear(p, 1120, 480, 1280, 720, 250, 159, 32, 20)) << "the red set's jump button shows";
    // the stick's knob, bottom left, only with touch
    EXPECT_EQ(HasColourNear(p, 0, 420, 300, 720, 210, 212, 225, 20), c.touch) << "stick shown without touch, or missing";
    // key caps: near-white with dark letters above the jump button and left of the pause button
    EXPECT_EQ(HasColourNear(p, 1130, 500, 1230, 545, 245, 247, 252, 8), !c.touch) << "jump key hint";
    EXPECT_EQ(HasColourNear(p, 1090, 55, 1165, 95, 245, 247, 252, 8), !c.touch) << "Esc key hint";
  }
}

// High quality draws the sun's shadows: the pitch beside the character's feet (the sun
// comes from the left and behind) is darker at High than at Low.
TEST_F(ClientWindow, HighQualityCastsShadowsThatLowDoesNot) {
  auto darkestGreen = [](const Picture& p) {
    int darkest = 255;
    for (int y = 505; y < 545; ++y)
      for (int x = 660; x < 730; ++x) {
        const unsigned char* c = p.At(x, y);
        if (c[1] > c[0] + 20 && c[1] > c[2] + 20) darkest = std::min<int>(darkest, c[1]);
      }
    return darkest;
  };
  int green[2] = {0, 0};
  for (int q : {0, 2}) {
    Picture p = AtQuality("GameScene", "game_scene_quality", q, 60);
    ASSERT_EQ(p.w, 1280);
    green[q / 2] = darkestGreen(p);
  }
  EXPECT_LT(green[1] + 40, green[0]) << "no shadow beside the character at High";
}

// The pitch's markings seen up close: across a row of pixels, a line's edge on the
// match pitch (right half) goes from grass to white within a pixel or two, where the
// painted picture beside it (left half) smears over many.
TEST_F(ClientWindow, PitchMarkingsStaySharpUpClose) {
  std::string path = Shot("pitch_close_up");
  ASSERT_EQ(RunClient("--scene PitchCloseUp --frames 5 --width 1280 --height 720 --screenshot \"" + path + "\""), 0);
  Picture p = Load(path);
  ASSERT_EQ(p.w, 1280);
  struct Count {
    int white = 0, between = 0;
  };
  auto across = [&](int y, int x0, int x1) {
    Count c;
    for (int x = x0; x < x1; ++x) {
      const unsigned char* px = p.At(x, y);
      const int least = std::min({px[0], px[1], px[2]});
      c.white += least >= 215;
      c.between += least > 110 && least < 215;
    }
    return c;
  };
  for (int y : {300, 600}) {  // rows across the touchlines, clear of the halfway lines
    SCOPED_TRACE("row " + std::to_string(y));
    const Count sharp = across(y, 660, 1280), painted = across(y, 0, 620);
    EXPECT_GT(sharp.white, 10) << "a marking crosses the row";
    EXPECT_LE(sharp.between, 4) << "two edges, each at most two pixels wide";
    EXPECT_GT(painted.between, 3 * std::max(sharp.between, 2)) << "the yardstick should be soft";
  }
}

// A ball's outline is a rim in the outline's colour round the ball's silhouette: none
// over the ball itself (round its lights or seam), and none for a ball whose outline has
// width 0.
TEST_F(ClientWindow, TheBallsOutlineRimsItsSilhouetteAndWidthZeroDrawsNone) {
  for (int q : {0, 2}) {
    SCOPED_TRACE("quality " + std::to_string(q));
    Picture p = AtQuality("BallOutline", "ball_outline", q, 5);
    ASSERT_EQ(p.w, 1280);
    auto magenta = [&](int x0, int x1, int y0, int y1) {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const unsigned char* c = p.At(x, y);
          n += c[0] > 200 && c[2] > 200 && c[1] < 80;
        }
      return n;
    };
    int rows = 0;
    for (int y = 100; y < 620; y += 4) rows += magenta(0, 640, y, y + 1) > 0;
    EXPECT_GT(rows, 30) << "the rim runs round the outlined ball";
    // the outlined ball's middle, its lights and seam included (it is centred near 470, 360)
    EXPECT_EQ(magenta(410, 530, 310, 410), 0) << "outline drawn over the ball";
    EXPECT_EQ(magenta(640, 1280, 0, 720), 0) << "the ball with width 0 has an outline";
  }
}

// High smooths edges: the outlined ball's magenta rim meets the grass through pixels of
// both colours, where Low steps straight from one to the other.
TEST_F(ClientWindow, HighSmoothsTheEdgesThatLowLeavesHard) {
  int blended[2] = {0, 0};
  for (int q : {0, 2}) {
    Picture p = AtQuality("BallOutline", "ball_edges", q, 5);
    ASSERT_EQ(p.w, 1280);
    for (int y = 100; y < 620; ++y)
      for (int x = 0; x < 640; ++x) {
        const unsigned char* c = p.At(x, y);
        blended[q / 2] += c[0] > 110 && c[0] < 215 && c[2] > 110 && c[2] < 215 && c[0] > c[1] + 30 && c[2] > c[1] + 30;
      }
  }
  EXPECT_LT(blended[0], 10) << "Low should not smooth";
  EXPECT_GT(blended[1], 60) << "High leaves the rim's edge hard";
}

TEST(ClientHeadless, RunsFramesWithoutAWindow) {
  std::string cmd = std::string("env -u DISPLAY \"") + ZV_CLIENT_EXE + "\" --headless --frames 120 --scene RenderTest > /dev/null";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  cmd = std::string("\"") + ZV_CLIENT_EXE + "\" --headless --frames 1 --scene NoSuchScene > /dev/null 2>&1";
  status = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(status), 2) << "an unknown scene is refused";
}

}  // namespace
