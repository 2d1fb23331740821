/*
 * Holds a profile's integers and texts in a map that is filled from one JSON file at construction
 * and written back by Save. The setters and deletions change only the map and raise dirty_. Save
 * lowers it after a successful write, and the destructor saves if it is still raised. With an
 * empty folder nothing is read or written, and the map serves alone.
 */
#include "platform/store/preferences_store.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <system_error>

#include "platform/store/atomic_file.h"
#include "platform/store/profile_directory.h"

namespace zv {
namespace {

// The JSON parser stores non-negative integers as unsigned and negative ones as signed, so each
// kind is compared in its own 64-bit type before Load narrows it to int. 3000000000 is refused,
// and so is 1.0, which is stored as a float.
bool FitsInt(const nlohmann::json& v) {
  if (v.is_number_integer() && !v.is_number_unsigned()) {
    const auto n = v.get<std::int64_t>();
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
  }
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::numeric_limits<int>::max();
  return false;
}

}  // namespace

PreferencesStore::PreferencesStore(std::filesystem::path profileDir, Log& log)
    : dir_(std::move(profileDir)), log_(log.Channel("store")) {
  if (!dir_.empty()) file_ = dir_ / kFileName;
  // Must come after file_ is set, since Load reads that path and derives the temp path from it.
  Load();
}

PreferencesStore::PreferencesStore(App& app)
    : PreferencesStore(ProfileDirectoryOf(app.options()).value_or(std::filesystem::path{}), app.log()) {}

PreferencesStore::~PreferencesStore() {
  // The result is dropped: if this last save fails, Save logs it and the changes are lost.
  if (dirty_ && !dir_.empty()) Save();
}

void PreferencesStore::Load() {
  if (dir_.empty()) {
    log_.Error("No usable profile folder: preferences are kept in memory only");
    return;
  }
  std::error_code ec;
  const std::filesystem::path tmp = TempPathFor(file_);
  if (std::filesystem::exists(tmp, ec)) {
    // An interrupted save: the file itself still holds the last complete version.
    if (std::filesystem::remove(tmp, ec)) {
      log_.Info("Discarded an unfinished preferences save: " + tmp.string());
    } else {
      log_.Warn("Cannot remove the unfinished preferences save " + tmp.string() + ": " + ec.message());
    }
  }

  const FileRead read = ReadWholeFile(file_);
  // A missing file is no error: the map stays empty and the getters give their defaults.
  if (read.status == FileRead::Status::Missing) return;
  // Unlike damaged content, a file that cannot be read is left under its own name.
  if (read.status == FileRead::Status::Failed) {
    log_.Error("Preferences could not be read, using defaults: " + read.error);
    return;
  }

  const nlohmann::json doc = nlohmann::json::parse(read.contents, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return SetAside(read.contents.empty() ? "empty file" : "not valid JSON");
  if (!doc.is_object()) return SetAside("not a JSON object");

  // Filled apart from values_, so one unsuitable entry rejects the whole file: {"a": 1, "b": true}
  // keeps neither key.
  std::map<std::string, Value, std::less<>> loaded;
  for (const auto& [key, value] : doc.items()) {
    if (value.is_string()) {
      loaded.emplace(key, value.get<std::string>());
    } else if (FitsInt(value)) {
      loaded.emplace(key, value.get<int>());
    } else {
      return SetAside("key \"" + key + "\" holds a " + value.type_name() + " instead of an integer or text");
    }
  }
  values_ = std::move(loaded);
}

// The rename frees the file's name for the next Save and replaces an older ".corrupt" copy. dirty_
// is not raised, so quitting without a change writes no new file.
void PreferencesStore::SetAside(const std::string& reason) {
  std::filesystem::path aside = file_;
  aside += ".corrupt";
  std::error_code ec;
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    log_.Error("Preferences file " + file_.string() + " is damaged (" + reason +
               "); using defaults, and it could not be kept aside: " + ec.message());
  } else {
    log_.Error("Preferences file " + file_.string() + " is damaged (" + reason +
               "); using defaults, the damaged copy is kept as " + aside.string());
  }
  values_.clear();
}

int PreferencesStore::GetInt(std::string_view key, int defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  // get_if gives null when the key holds a text, which leads to the default instead of an
  // exception.
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : defaultValue;
}

void PreferencesStore::SetInt(std::string_view key, int value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    // Assigning to the variant also switches its kind, so a text under this key is replaced.
    it->second = value;
  }
  dirty_ = true;
}

std::string PreferencesStore::GetString(std::string_view key, std::string_view defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(defaultValue);
}

void PreferencesStore::SetString(std::string_view key, std::string_view value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
  } else {
    it->second = std::string(value);
  }
  dirty_ = true;
}

bool PreferencesStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PreferencesStore::DeleteKey(std::string_view key) {
  auto it = values_.find(key);
  // An absent key leaves dirty_ alone, so no needless write follows.
  if (it == values_.end()) return;
  values_.erase(it);
  dirty_ = true;
}

void PreferencesStore::DeleteAll() {
  if (values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

// dirty_ is lowered only after the last step, so a failure on the way leaves the changes marked
// for another Save or the destructor.
bool PreferencesStore::Save() {
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [key, value] : values_) {
    // The kind held picks the JSON type, so a text "5" is written in quotes and Load reads it back
    // as a text.
    std::visit([&](const auto& v) { doc[key] = v; }, value);
  }
  // Texts that are not valid UTF-8 cannot be JSON; they are written with replacement characters
  // rather than failing the whole save.
  const std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

  if (dir_.empty()) {
    log_.Error("Preferences not saved: no usable profile folder");
    return false;
  }
  // An empty error text means success, here and for the write below.
  if (std::string err = EnsureDirectory(dir_); !err.empty()) {
    log_.Error("Preferences not saved: " + err);
    return false;
  }
  if (std::string err = WriteFileAtomically(file_, text); !err.empty()) {
    log_.Error("Preferences not saved: " + err);
    return false;
  }
  dirty_ = false;
  return true;
}

}  // namespace zv
