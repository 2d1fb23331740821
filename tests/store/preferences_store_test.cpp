/*
 * Checks a key-value store that holds ints and strings in memory and writes them to one JSON file
 * on Save or when it closes. Tests reopen the folder with a second store to see what really
 * reached the disk. Loading is all or nothing: a file with one unusable value is set aside whole
 * and the store starts with defaults. Saving goes through a temporary file, so a failed or
 * interrupted save leaves the previous file as it was.
 */
#include "platform/store/preferences_store.h"

#include <climits>

#include "platform/store/atomic_file.h"
#include "store_fixture.h"

namespace zv {
namespace {

using testing::ReadFileText;
using testing::StoreTest;
using testing::WriteFileText;

using PreferencesTest = StoreTest;

TEST_F(PreferencesTest, ValuesSurviveARestart) {
  {
    PreferencesStore prefs(dir_, *log_);
    prefs.SetInt("Quality", 2);
    // Both ends of the int range must come back unchanged; one step beyond either is a damaged
    // file in the cases below.
    prefs.SetInt("Min", INT_MIN);
    prefs.SetInt("Max", INT_MAX);
    prefs.SetString("Username", "bob & \"friends\"");
    // The last three bytes are one character in UTF-8, so text outside ASCII is covered along with
    // the quotes and the ampersand above.
    prefs.SetString("QuickChatMsg0", "Nice shot! \xE2\x9A\xBD");
    prefs.SetString("Empty", "");
    prefs.SetInt("Gone", 5);
    prefs.DeleteKey("Gone");
    ASSERT_TRUE(prefs.Save());
    EXPECT_FALSE(prefs.hasUnsavedChanges());
  }
  PreferencesStore again(dir_, *log_);
  EXPECT_EQ(again.GetInt("Quality", -1), 2);
  EXPECT_EQ(again.GetInt("Min"), INT_MIN);
  EXPECT_EQ(again.GetInt("Max"), INT_MAX);
  EXPECT_EQ(again.GetString("Username"), "bob & \"friends\"");
  EXPECT_EQ(again.GetString("QuickChatMsg0"), "Nice shot! \xE2\x9A\xBD");
  EXPECT_TRUE(again.HasKey("Empty"));
  // A stored empty string wins over the fallback, which is for missing keys.
  EXPECT_EQ(again.GetString("Empty", "fallback"), "");
  EXPECT_FALSE(again.HasKey("Gone"));
  EXPECT_FALSE(log_->Contains("damaged"));
}

TEST_F(PreferencesTest, AKeyHoldsOneKindAndTheOtherKindReadsAsDefault) {
  PreferencesStore prefs(dir_, *log_);
  EXPECT_EQ(prefs.GetInt("FPS", 60), 60);
  EXPECT_EQ(prefs.GetString("Region", "eu"), "eu");
  prefs.SetInt("Region", 3);
  // The key exists, but as an int, so the string getter gives its default and does not convert the
  // 3. Setting a string then replaces the int, so the two kinds are not kept side by side.
  EXPECT_EQ(prefs.GetString("Region", "eu"), "eu");
  prefs.SetString("Region", "us");
  EXPECT_EQ(prefs.GetInt("Region", -1), -1);
  EXPECT_EQ(prefs.GetString("Region"), "us");
  EXPECT_TRUE(prefs.HasKey("Region"));
}

TEST_F(PreferencesTest, DeleteAllIsSavedToo) {
  {
    PreferencesStore prefs(dir_, *log_);
    prefs.SetInt("Sound", 1);
    prefs.SetString("Username", "bob");
    ASSERT_TRUE(prefs.Save());
    // DeleteAll changes memory first. The earlier values are already on disk, so the second Save
    // is what must remove them there.
    prefs.DeleteAll();
    EXPECT_FALSE(prefs.HasKey("Sound"));
    ASSERT_TRUE(prefs.Save());
  }
  PreferencesStore again(dir_, *log_);
  EXPECT_FALSE(again.HasKey("Sound"));
  EXPECT_FALSE(again.HasKey("Username"));
}

TEST_F(PreferencesTest, UnsavedChangesAreWrittenWhenTheStoreCloses) {
  {
    PreferencesStore prefs(dir_, *log_);
    prefs.SetInt("SelectedCharacterIndex", 7);
    // No Save call follows: the destructor at the end of this block has to write the value.
    EXPECT_TRUE(prefs.hasUnsavedChanges());
  }
  PreferencesStore again(dir_, *log_);
  EXPECT_EQ(again.GetInt("SelectedCharacterIndex"), 7);
}

TEST_F(PreferencesTest, MissingProfileFolderIsCreatedOnSave) {
  // Neither of the two levels exists yet, so creating just the last folder would not do.
  const auto nested = dir_ / "zorvanes" / "player1";
  {
    PreferencesStore prefs(nested, *log_);
    prefs.SetInt("Sound", 0);
    ASSERT_TRUE(prefs.Save());
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(nested / PreferencesStore::kFileName));
  PreferencesStore again(nested, *log_);
  // HasKey tells the stored 0 from a missing key, which a getter with a default of 0 could not.
  EXPECT_TRUE(again.HasKey("Sound"));
}

TEST_F(PreferencesTest, TextThatIsNotUtf8DoesNotBreakTheSave) {
  {
    PreferencesStore prefs(dir_, *log_);
    // The byte 0xFF cannot occur in UTF-8. One such text must not cost the other settings their
    // save.
    prefs.SetString("QuickChatMsg1", "bad \xFF byte");
    prefs.SetInt("Sound", 1);
    ASSERT_TRUE(prefs.Save());
  }
  PreferencesStore again(dir_, *log_);
  EXPECT_EQ(again.GetInt("Sound"), 1);
  EXPECT_TRUE(again.HasKey("QuickChatMsg1"));
  // rfind with position 0 tests for a prefix. What stands in place of the bad byte is left open;
  // the text before it must survive.
  EXPECT_EQ(again.GetString("QuickChatMsg1").rfind("bad ", 0), 0u);
}

struct DamageCase {
  const char* label;
  // A std::string because the binary case begins with a zero byte, at which a C string would end
  // and look like the empty case.
  std::string contents;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.label; }

class DamagedPreferencesTest : public StoreTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPreferencesTest, IsReportedKeptAsideAndReplacedByDefaults) {
  const auto file = dir_ / PreferencesStore::kFileName;
  WriteFileText(file, GetParam().contents);

  {
    PreferencesStore prefs(dir_, *log_);
    // Several cases hold a readable Sound beside a bad value. For {"Sound": 1, "Quality": 1.5} the
    // key must still be missing, as nothing is taken over from a damaged file.
    EXPECT_FALSE(prefs.HasKey("Sound"));
    EXPECT_EQ(prefs.GetInt("Sound", 1), 1);
    EXPECT_EQ(prefs.GetString("Username", "none"), "none");
    EXPECT_TRUE(log_->Contains("is damaged")) << GetParam().label;

    auto aside = file;
    aside += ".corrupt";
    ASSERT_TRUE(std::filesystem::exists(aside));
    EXPECT_EQ(ReadFileText(aside), GetParam().contents);
    // The damaged file is moved and not copied, so the next start finds no file and does not
    // report the damage again.
    EXPECT_FALSE(std::filesystem::exists(file));

    prefs.SetInt("Sound", 0);
    ASSERT_TRUE(prefs.Save());
  }
  // The report from the first store would otherwise make the last check fail.
  log_->ClearRecords();
  PreferencesStore again(dir_, *log_);
  EXPECT_EQ(again.GetInt("Sound", 1), 0);
  EXPECT_FALSE(log_->Contains("is damaged"));
}

// The integers 2147483648 and -2147483649 lie one beyond the range of a 32-bit int, so they must
// count as damage and not be wrapped or clamped. An empty file is damaged as well, unlike a
// missing one.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPreferencesTest,
    ::testing::Values(DamageCase{"empty", ""},
                      DamageCase{"truncated", "{\n  \"Sound\": 1,\n  \"Userna"},
                      DamageCase{"binary", std::string("\x00\x01\x02\xFE", 4)},
                      DamageCase{"array", "[1, 2, 3]"},
                      DamageCase{"bare_number", "42"},
                      DamageCase{"float_value", "{\"Sound\": 1, \"Quality\": 1.5}"},
                      DamageCase{"bool_value", "{\"Sound\": true}"},
                      DamageCase{"null_value", "{\"Sound\": null}"},
                      DamageCase{"nested_object", "{\"Sound\": {\"on\": 1}}"},
                      DamageCase{"int_too_large", "{\"Sound\": 2147483648}"},
                      DamageCase{"int_too_small", "{\"Sound\": -2147483649}"},
                      DamageCase{"invalid_utf8", "{\"Username\": \"b\xFFob\"}"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PreferencesTest, InterruptedSaveLeavesThePreviousFile) {
  {
    PreferencesStore prefs(dir_, *log_);
    prefs.SetInt("Sound", 1);
    prefs.SetString("Username", "bob");
    ASSERT_TRUE(prefs.Save());
  }
  // A crash between writing the temp file and renaming it leaves this behind.
  const auto tmp = TempPathFor(dir_ / PreferencesStore::kFileName);
  // The leftover is cut off and holds another value for Sound, so reading it by mistake would show
  // as 0 or as a damage report.
  WriteFileText(tmp, "{\n  \"Sound\": 0,\n  \"Usern");

  PreferencesStore prefs(dir_, *log_);
  EXPECT_EQ(prefs.GetInt("Sound"), 1);
  EXPECT_EQ(prefs.GetString("Username"), "bob");
  EXPECT_FALSE(log_->Contains("is damaged"));
  // Opening the store clears the leftover away, before a save needs that path.
  EXPECT_FALSE(std::filesystem::exists(tmp));

  prefs.SetInt("Sound", 0);
  ASSERT_TRUE(prefs.Save());
  PreferencesStore again(dir_, *log_);
  EXPECT_EQ(again.GetInt("Sound", 1), 0);
}

TEST_F(PreferencesTest, FailedSaveIsReportedAndKeepsTheOldFile) {
  const auto file = dir_ / PreferencesStore::kFileName;
  PreferencesStore prefs(dir_, *log_);
  prefs.SetInt("Sound", 1);
  ASSERT_TRUE(prefs.Save());
  const std::string before = ReadFileText(file);

  // A folder in the temp file's place makes the write fail, as a full or read-only disk would.
  const auto tmp = TempPathFor(file);
  // The subfolder keeps the blocking folder from being empty, so a plain remove cannot clear it
  // out of the way.
  std::filesystem::create_directories(tmp / "blocker");
  prefs.SetInt("Sound", 0);
  EXPECT_FALSE(prefs.Save());
  // After the failure the new value stays in memory and still counts as unsaved, so a later Save
  // can try again without setting it once more.
  EXPECT_TRUE(prefs.hasUnsavedChanges());
  EXPECT_TRUE(log_->Contains("Preferences not saved"));
  EXPECT_EQ(ReadFileText(file), before);
  EXPECT_EQ(prefs.GetInt("Sound", 1), 0);

  // With the obstacle gone, the same store succeeds on its next attempt.
  std::filesystem::remove_all(tmp);
  EXPECT_TRUE(prefs.Save());
  EXPECT_NE(ReadFileText(file), before);
}

TEST_F(PreferencesTest, UnreadableFileGivesDefaultsWithoutACrash) {
  // A folder in the file's own place exists but cannot be read as a file. That is reported as
  // unreadable and not as damaged.
  std::filesystem::create_directories(dir_ / PreferencesStore::kFileName);
  PreferencesStore prefs(dir_, *log_);
  EXPECT_FALSE(prefs.HasKey("Sound"));
  EXPECT_TRUE(log_->Contains("could not be read"));
  prefs.SetInt("Sound", 1);
  // The folder is still there, and a file cannot be renamed over it, so saving fails too.
  EXPECT_FALSE(prefs.Save());
}

}  // namespace
}  // namespace zv
