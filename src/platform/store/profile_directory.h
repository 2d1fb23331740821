#pragma once
// Where an app profile keeps its files (preferences, credentials, device key).
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/app.h"

namespace zv {

// 1 to 64 of A-Z a-z 0-9 '_' '-' '.', and not "." or "..": a profile name is one folder, never a path.
bool IsValidProfileName(std::string_view profile);

// <data home>/zorvanes/<profile>, where the data home is $XDG_DATA_HOME when it is an absolute
// path and ~/.local/share otherwise. Nothing for an invalid profile name or when neither
// variable gives a usable folder.
std::optional<std::filesystem::path> DefaultProfileDirectory(std::string_view profile,
                                                             const char* xdgDataHome, const char* home);
// The same, reading XDG_DATA_HOME and HOME from the environment.
std::optional<std::filesystem::path> DefaultProfileDirectory(std::string_view profile);

// The folder of an app's profile: <dataDir>/<profile> when the app names a data folder,
// otherwise DefaultProfileDirectory. Nothing for an invalid profile name.
std::optional<std::filesystem::path> ProfileDirectoryOf(const AppOptions& options);

}  // namespace zv
