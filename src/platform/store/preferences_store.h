#pragma once
// Integers and texts by key for one app profile, kept in "preferences.json" in the profile folder.
// A key holds one kind of value at a time: setting a text replaces an integer of the same key, and
// reading it as the other kind gives the default. Never store passwords or tokens here; they belong
// in the CredentialStore.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "platform/core/app.h"
#include "platform/log/log.h"

namespace zv {

class PreferencesStore : public AppService {
 public:
  static constexpr std::string_view kFileName = "preferences.json";

  // Loads the file when present. A damaged file is logged, kept aside as "<file>.corrupt" and
  // replaced by defaults (no keys); a leftover temp file of an interrupted save is discarded.
  // An empty folder keeps the values in memory only (Save then fails).
  PreferencesStore(std::filesystem::path profileDir, Log& log);
  // As the app's service, in the folder of the app's profile.
  explicit PreferencesStore(App& app);
  // Writes unsaved changes, as an app does when it quits.
  ~PreferencesStore() override;
  PreferencesStore(const PreferencesStore&) = delete;
  PreferencesStore& operator=(const PreferencesStore&) = delete;

  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  void SetString(std::string_view key, std::string_view value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes every key atomically. False when the file could not be written (logged); the values
  // stay in memory and the previous file stays as it was.
  bool Save();

  const std::filesystem::path& filePath() const { return file_; }
  bool hasUnsavedChanges() const { return dirty_; }

 private:
  using Value = std::variant<int, std::string>;
  void Load();
  void SetAside(const std::string& reason);

  std::filesystem::path dir_;
  std::filesystem::path file_;
  LogChannel log_;
  std::map<std::string, Value, std::less<>> values_;
  bool dirty_ = false;
};

}  // namespace zv
