/*
 * Builds whole App objects on a temporary data folder and checks that their preferences and
 * credentials land in a subfolder named after the profile. Two apps with different profiles share
 * the data folder without seeing each other's values, and a new app with the same profile finds
 * the old ones. A profile name that would lead to another folder gives no directory at all: values
 * then live in memory and saving fails.
 */
#include "platform/store/credential_store.h"
#include "platform/store/preferences_store.h"
#include "platform/store/profile_directory.h"
#include "store_fixture.h"

namespace zv {
namespace {

using testing::StoreTest;

class AppStoresTest : public StoreTest {
 protected:
  AppOptions Options(const std::string& profile) {
    AppOptions o;
    o.profile = profile;
    o.dataDir = dir_.string();
    o.log.console = false;
    return o;
  }
};

TEST_F(AppStoresTest, TwoAppsKeepSeparateProfilesAndARestartSeesItsOwn) {
  {
    App red(Options("red"));
    App blue(Options("blue"));
    red.Service<PreferencesStore>().SetString("Username", "ann");
    blue.Service<PreferencesStore>().SetString("Username", "ben");
    ASSERT_TRUE(red.Service<CredentialStore>().Set("Password", "ann-secret"));
    // Red saves explicitly while blue leaves it to its destructor, so both ways of reaching the
    // disk are covered.
    ASSERT_TRUE(red.Service<PreferencesStore>().Save());
    EXPECT_EQ(blue.Service<CredentialStore>().Get("Password"), std::nullopt);
    EXPECT_EQ(red.Service<PreferencesStore>().filePath(), dir_ / "red" / PreferencesStore::kFileName);
  }  // blue saves on close
  App red(Options("red"));
  App blue(Options("blue"));
  EXPECT_EQ(red.Service<PreferencesStore>().GetString("Username"), "ann");
  EXPECT_EQ(blue.Service<PreferencesStore>().GetString("Username"), "ben");
  EXPECT_EQ(red.Service<CredentialStore>().Get("Password"), "ann-secret");
}

TEST_F(AppStoresTest, InvalidProfileNameKeepsEverythingInMemory) {
  App app(Options("../escape"));
  auto& prefs = app.Service<PreferencesStore>();
  prefs.SetInt("Sound", 1);
  EXPECT_EQ(prefs.GetInt("Sound"), 1);
  EXPECT_FALSE(prefs.Save());
  EXPECT_FALSE(app.Service<CredentialStore>().Set("Password", "x"));
  EXPECT_TRUE(app.log().Contains("No usable profile folder"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  // The name would resolve to a sibling of dir_, so that place is checked as well.
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "escape"));
}

TEST(ProfileDirectoryOf, DataDirWinsOverTheUserDefault) {
  AppOptions o;
  o.profile = "client";
  o.dataDir = "/srv/zv";
  EXPECT_EQ(ProfileDirectoryOf(o), std::filesystem::path("/srv/zv/client"));
  // A slash would make two path levels out of one name.
  o.profile = "a/b";
  EXPECT_EQ(ProfileDirectoryOf(o), std::nullopt);
}

}  // namespace
}  // namespace zv
