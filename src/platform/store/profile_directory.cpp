/*
 * Turns a profile name into the path of that profile's folder without touching the disk. A data
 * folder named in the app options comes first; otherwise the environment is read and its values
 * are handed to the overload that does the choosing. The name is checked before any path is
 * joined, so a bad name gives nothing on every route.
 */
#include "platform/store/profile_directory.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace zv {
namespace {

constexpr std::size_t kMaxProfileNameLength = 64;

}  // namespace

bool IsValidProfileName(std::string_view profile) {
  if (profile.empty() || profile.size() > kMaxProfileNameLength || profile == "." || profile == "..") {
    return false;
  }
  // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
  return std::all_of(profile.begin(), profile.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
}

std::optional<std::filesystem::path> DefaultProfileDirectory(std::string_view profile, const char* xdgDataHome,
                                                             const char* home) {
  if (!IsValidProfileName(profile)) return std::nullopt;
  std::filesystem::path dataHome;
  // Relative values are to be ignored, as the XDG base directory rules say.
  if (xdgDataHome && std::filesystem::path(xdgDataHome).is_absolute()) {
    dataHome = xdgDataHome;
  } else if (home && std::filesystem::path(home).is_absolute()) {
    dataHome = std::filesystem::path(home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  return dataHome / "zorvanes" / std::filesystem::path(profile);
}

std::optional<std::filesystem::path> DefaultProfileDirectory(std::string_view profile) {
  // getenv gives null for an unset variable, which the other overload tests for.
  return DefaultProfileDirectory(profile, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::optional<std::filesystem::path> ProfileDirectoryOf(const AppOptions& options) {
  // Needed here because the dataDir route below never reaches the check in
  // DefaultProfileDirectory.
  if (!IsValidProfileName(options.profile)) return std::nullopt;
  if (options.dataDir.empty()) return DefaultProfileDirectory(options.profile);
  return std::filesystem::path(options.dataDir) / std::filesystem::path(options.profile);
}

}  // namespace zv
