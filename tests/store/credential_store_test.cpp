/*
 * Checks the store that keeps secrets sealed in one file with a device key in another, both in the
 * same folder. Most tests follow one pattern: a store in an inner block writes a secret and
 * closes, the files are altered or left alone, and a second store on the same folder must read the
 * secret or report that it cannot. Whatever state the files are in, a secret that cannot be opened
 * reads as absent, and a new one can be stored afterwards.
 */
#include "platform/store/credential_store.h"

#include <sys/stat.h>

#include "platform/store/preferences_store.h"
#include "store_fixture.h"

namespace zv {
namespace {

using testing::ReadFileText;
using testing::StoreTest;
using testing::WriteFileText;

using CredentialTest = StoreTest;

// A distinctive text, so that a search through files and log records cannot hit it by chance.
constexpr const char* kSecret = "hunter2-Correct-Horse";

// st_mode also holds the file type; the mask leaves the permission bits, so a regular file with
// mode 0100600 gives 0600.
mode_t ModeOf(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

TEST_F(CredentialTest, SecretSurvivesARestartAndDeleteSticks) {
  {
    CredentialStore creds(dir_, *log_);
    ASSERT_TRUE(creds.Set("Password", kSecret));
    // An empty secret is a stored value: it reads back as "" after the restart, while an absent
    // name gives nullopt.
    ASSERT_TRUE(creds.Set("Other", ""));
    EXPECT_EQ(creds.Get("Password"), kSecret);
  }
  {
    CredentialStore creds(dir_, *log_);
    EXPECT_EQ(creds.Get("Password"), kSecret);
    EXPECT_EQ(creds.Get("Other"), "");
    EXPECT_EQ(creds.Get("Missing"), std::nullopt);
    ASSERT_TRUE(creds.Set("Password", "second"));
    EXPECT_TRUE(creds.Delete("Other"));
    // Deleting a name that was not stored counts as success, because the wanted state already
    // holds.
    EXPECT_TRUE(creds.Delete("NeverThere"));
  }
  CredentialStore creds(dir_, *log_);
  EXPECT_EQ(creds.Get("Password"), "second");
  EXPECT_EQ(creds.Get("Other"), std::nullopt);
}

TEST_F(CredentialTest, ClearTextIsNowhereOnDiskOrInTheLog) {
  {
    // Both stores use one folder, so the search below covers the preferences file as well as the
    // sealed secrets and the key.
    PreferencesStore prefs(dir_, *log_);
    CredentialStore creds(dir_, *log_);
    prefs.SetString("Username", "bob");
    ASSERT_TRUE(creds.Set("Password", kSecret));
    ASSERT_TRUE(prefs.Save());
    EXPECT_EQ(creds.Get("Password"), kSecret);
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(ReadFileText(entry.path()).find(kSecret), std::string::npos) << entry.path();
  }
  for (const LogRecord& r : log_->Records()) EXPECT_EQ(r.text.find(kSecret), std::string::npos) << r.text;

  const auto keyFile = dir_ / CredentialStore::kKeyFileName;
  EXPECT_EQ(ModeOf(keyFile), 0600u);
  EXPECT_EQ(std::filesystem::file_size(keyFile), CredentialStore::kKeyBytes);
  EXPECT_EQ(ModeOf(dir_ / CredentialStore::kFileName), 0600u);
}

TEST_F(CredentialTest, SameSecretSealsDifferentlyEachTime) {
  CredentialStore creds(dir_, *log_);
  ASSERT_TRUE(creds.Set("Password", kSecret));
  const std::string first = ReadFileText(creds.filePath());
  ASSERT_TRUE(creds.Set("Password", kSecret));
  // The file is compared while the store is still open, so Set must have written it at once. Equal
  // texts would show that the same secret had been stored again.
  EXPECT_NE(ReadFileText(creds.filePath()), first);
}

TEST_F(CredentialTest, ReadingMakesNoKey) {
  CredentialStore creds(dir_, *log_);
  EXPECT_EQ(creds.Get("Password"), std::nullopt);
  EXPECT_TRUE(creds.Delete("Password"));
  // The key file comes into being with the first Set. Neither Get nor Delete on an empty store may
  // create it.
  EXPECT_FALSE(std::filesystem::exists(creds.keyFilePath()));
}

TEST_F(CredentialTest, WrongKeyOpensNothingAndNewSecretsWork) {
  {
    CredentialStore creds(dir_, *log_);
    ASSERT_TRUE(creds.Set("Password", kSecret));
  }
  // The replacement has the right length, so it passes as a key and the failure shows up when the
  // secret is opened. A wrong length is a separate case further down.
  WriteFileText(dir_ / CredentialStore::kKeyFileName, std::string(CredentialStore::kKeyBytes, 'k'));
  CredentialStore creds(dir_, *log_);
  EXPECT_EQ(creds.Get("Password"), std::nullopt);
  EXPECT_TRUE(log_->Contains("cannot be opened with this device's key"));
  ASSERT_TRUE(creds.Set("Password", "fresh"));
  EXPECT_EQ(creds.Get("Password"), "fresh");
}

TEST_F(CredentialTest, MissingKeyFileIsReportedAndANewKeyDropsTheLostSecrets) {
  {
    CredentialStore creds(dir_, *log_);
    ASSERT_TRUE(creds.Set("Password", kSecret));
  }
  // The sealed file stays while its key goes, which leaves entries that nothing can open.
  std::filesystem::remove(dir_ / CredentialStore::kKeyFileName);
  {
    CredentialStore creds(dir_, *log_);
    EXPECT_EQ(creds.Get("Password"), std::nullopt);
    EXPECT_TRUE(log_->Contains("the device key is missing"));
    // Storing a secret creates a new key. Password was sealed with the old one, so it stays absent
    // both now and after the next restart.
    ASSERT_TRUE(creds.Set("Token2", "abc"));
    EXPECT_EQ(creds.Get("Password"), std::nullopt);
  }
  CredentialStore creds(dir_, *log_);
  EXPECT_EQ(creds.Get("Token2"), "abc");
  EXPECT_EQ(creds.Get("Password"), std::nullopt);
}

TEST_F(CredentialTest, DamagedKeyFileIsKeptAsideAndReplaced) {
  {
    CredentialStore creds(dir_, *log_);
    ASSERT_TRUE(creds.Set("Password", kSecret));
  }
  const auto keyFile = dir_ / CredentialStore::kKeyFileName;
  // One key is too short and the other one byte too long, so a check for a minimum length would
  // not be enough.
  for (const std::string& bad : {std::string("short"), std::string(CredentialStore::kKeyBytes + 1, 'x')}) {
    WriteFileText(keyFile, bad);
    // Without this the second round would find the message logged by the first and pass
    // regardless.
    log_->ClearRecords();
    CredentialStore creds(dir_, *log_);
    EXPECT_EQ(creds.Get("Password"), std::nullopt);
    EXPECT_TRUE(log_->Contains("is damaged (wrong length)"));
    auto aside = keyFile;
    // += appends to the path without a separator, giving the key file's name plus .corrupt. In the
    // second round the copy from the first is already there and has to be replaced.
    aside += ".corrupt";
    EXPECT_EQ(ReadFileText(aside), bad);
    ASSERT_TRUE(creds.Set("Password", "fresh"));
    EXPECT_EQ(std::filesystem::file_size(keyFile), CredentialStore::kKeyBytes);
    EXPECT_EQ(creds.Get("Password"), "fresh");
  }
}

TEST_F(CredentialTest, KeyFileOpenToOthersIsMadePrivate) {
  {
    CredentialStore creds(dir_, *log_);
    ASSERT_TRUE(creds.Set("Password", kSecret));
  }
  const auto keyFile = dir_ / CredentialStore::kKeyFileName;
  // The mode is loosened behind the store's back; the next store still reads the secret but
  // narrows the file to its owner again.
  ASSERT_EQ(::chmod(keyFile.c_str(), 0644), 0);
  CredentialStore creds(dir_, *log_);
  EXPECT_EQ(creds.Get("Password"), kSecret);
  EXPECT_EQ(ModeOf(keyFile), 0600u);
}

TEST_F(CredentialTest, TamperedSecretIsRefused) {
  {
    CredentialStore creds(dir_, *log_);
    ASSERT_TRUE(creds.Set("Password", kSecret));
  }
  const auto file = dir_ / CredentialStore::kFileName;
  std::string text = ReadFileText(file);
  // The searched text is 13 characters long, so adding 20 lands on index 7 of the stored value.
  const auto at = text.find("\"Password\": \"") + 20;  // well inside the sealed box
  // The letter depends on the one present, so the character changes in either case.
  text[at] = text[at] == 'A' ? 'B' : 'A';
  WriteFileText(file, text);
  CredentialStore creds(dir_, *log_);
  EXPECT_EQ(creds.Get("Password"), std::nullopt);
}

struct DamagedCredentialsCase {
  const char* label;
  const char* contents;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of raw struct
// contents.
void PrintTo(const DamagedCredentialsCase& c, std::ostream* os) { *os << c.label; }

class DamagedCredentialsTest : public StoreTest, public ::testing::WithParamInterface<DamagedCredentialsCase> {};

TEST_P(DamagedCredentialsTest, StartsEmptyAndKeepsTheCopy) {
  {
    CredentialStore creds(dir_, *log_);
    ASSERT_TRUE(creds.Set("Password", kSecret));
  }
  const auto file = dir_ / CredentialStore::kFileName;
  WriteFileText(file, GetParam().contents);
  CredentialStore creds(dir_, *log_);
  EXPECT_EQ(creds.Get("Password"), std::nullopt);
  EXPECT_TRUE(log_->Contains("is damaged"));
  auto aside = file;
  aside += ".corrupt";
  EXPECT_EQ(ReadFileText(aside), GetParam().contents);
  ASSERT_TRUE(creds.Set("Password", "fresh"));
  // A second store reads the file while the first is still open, so the new secret must be on disk
  // already.
  EXPECT_EQ(CredentialStore(dir_, *log_).Get("Password"), "fresh");
}

// The contents fail at different depths: broken JSON, a format given as text, missing entries, an
// entry of the wrong kind, and a top level that is no object. The labels become test names, so
// they must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedCredentialsTest,
    ::testing::Values(DamagedCredentialsCase{"truncated", "{\"format\": 1, \"entries\": {\"Pass"},
                      DamagedCredentialsCase{"wrong_format", "{\"format\": \"1\", \"entries\": {}}"},
                      DamagedCredentialsCase{"no_entries", "{\"format\": 1}"},
                      DamagedCredentialsCase{"entry_not_text", "{\"format\": 1, \"entries\": {\"Password\": 5}}"},
                      DamagedCredentialsCase{"array", "[]"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace zv
