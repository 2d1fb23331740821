#include <gtest/gtest.h>

#include "platform/core/app.h"
#include "platform/render/image.h"
#include "support/quiet_app.h"

namespace zv {
namespace {

// A picture given as a recipe is drawn once, when first asked for, and a later picture
// of the same name replaces it either way round.
TEST(TextureLibrary, PicturesMadeOnFirstUseOnceAndReplacedByName) {
  App app(test_support::QuietApp());
  TextureLibrary lib(app);
  int made = 0;
  const uint64_t v0 = lib.version();
  lib.AddMade("badge", [&made] {
    ++made;
    return Image(4, 2);
  });
  EXPECT_GT(lib.version(), v0);
  EXPECT_TRUE(lib.Has("badge"));
  EXPECT_EQ(made, 0) << "drawn before anyone asked";
  const Image* first = lib.Find("badge");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->width(), 4);
  EXPECT_EQ(lib.Find("badge"), first);
  EXPECT_EQ(lib.Shared("badge").get(), first);
  EXPECT_EQ(made, 1);

  lib.AddMade("badge", [] { return Image(8, 8); });  // a new recipe replaces the drawn picture
  ASSERT_NE(lib.Find("badge"), nullptr);
  EXPECT_EQ(lib.Find("badge")->width(), 8);
  lib.AddMade("pitch", [&made] {
    ++made;
    return Image(1, 1);
  });
  lib.Add("pitch", Image(3, 3));  // a drawn picture replaces a recipe not yet drawn
  ASSERT_NE(lib.Find("pitch"), nullptr);
  EXPECT_EQ(lib.Find("pitch")->width(), 3);
  EXPECT_EQ(made, 1);

  EXPECT_FALSE(lib.Has("missing"));
  EXPECT_EQ(lib.Find("missing"), nullptr);
  EXPECT_EQ(lib.Shared("missing"), nullptr);
}

}  // namespace
}  // namespace zv
