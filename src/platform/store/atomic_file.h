#pragma once
// Whole-file reads and crash-safe replacement of small files (preferences, credentials, keys).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zv {

// The name used while a new version is being written; a leftover one means a save was cut short.
std::filesystem::path TempPathFor(const std::filesystem::path& file);

// Writes `contents` to TempPathFor(file), syncs it, renames it over `file` and syncs the folder,
// so a crash at any point leaves either the old or the new file whole.
// Returns an empty string on success, otherwise what went wrong (the old file is untouched).
std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view contents,
                                mode_t mode = 0600);

struct FileRead {
  enum class Status { Ok, Missing, Failed } status = Status::Missing;
  std::string contents;
  std::string error;
};
FileRead ReadWholeFile(const std::filesystem::path& file);

// Creates the folder (and its parents) when missing; new folders are private to the user.
std::string EnsureDirectory(const std::filesystem::path& dir);

}  // namespace zv
