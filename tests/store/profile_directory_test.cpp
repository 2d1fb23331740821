/*
 * Runs DefaultProfileDirectory through a table of profile, xdg and home values and compares the
 * resulting path. An absolute xdg is the base; without one, an absolute home gives its
 * .local/share folder, and with neither there is no directory. A profile name that is empty or
 * contains a slash, or is "..", also yields none, even when both bases are usable.
 */
#include "platform/store/profile_directory.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct ProfileCase {
  const char* label;
  const char* profile;
  const char* xdg;
  const char* home;
  const char* expected;  // nullptr: no directory
};

void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.label; }

class ProfileDirectoryTest : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(ProfileDirectoryTest, Resolves) {
  const ProfileCase& c = GetParam();
  const auto dir = DefaultProfileDirectory(c.profile, c.xdg, c.home);
  if (c.expected == nullptr) {
    // The message is built only when the check fails, which is when dir holds a value to
    // dereference.
    EXPECT_FALSE(dir.has_value()) << dir->string();
  } else {
    ASSERT_TRUE(dir.has_value());
    EXPECT_EQ(dir->string(), c.expected);
  }
}

// The labels become test name suffixes, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileDirectoryTest,
    ::testing::Values(ProfileCase{"xdg", "client", "/data", "/home/u", "/data/zorvanes/client"},
                      ProfileCase{"home", "client", nullptr, "/home/u", "/home/u/.local/share/zorvanes/client"},
                      ProfileCase{"relative_xdg_ignored", "p1", "rel/data", "/home/u",
                                  "/home/u/.local/share/zorvanes/p1"},
                      ProfileCase{"nothing_usable", "client", nullptr, nullptr, nullptr},
                      ProfileCase{"relative_home", "client", "", "home", nullptr},
                      ProfileCase{"parent_escape", "..", "/data", "/home/u", nullptr},
                      ProfileCase{"slash", "a/b", "/data", "/home/u", nullptr},
                      ProfileCase{"absolute", "/etc", "/data", "/home/u", nullptr},
                      ProfileCase{"empty", "", "/data", "/home/u", nullptr},
                      ProfileCase{"dotted_name", "bot.2-b_x", "/data", nullptr, "/data/zorvanes/bot.2-b_x"}),
    [](const auto& info) { return std::string(info.param.label); });

// 64 characters is the longest accepted name; "." is refused although dots inside a longer name
// are fine.
TEST(ProfileName, LengthIsBounded) {
  EXPECT_TRUE(IsValidProfileName(std::string(64, 'a')));
  EXPECT_FALSE(IsValidProfileName(std::string(65, 'a')));
  EXPECT_FALSE(IsValidProfileName("."));
  EXPECT_FALSE(IsValidProfileName("a b"));
}

}  // namespace
}  // namespace zv
