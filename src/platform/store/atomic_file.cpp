/*
 * Replaces a file by way of a temporary sibling, reads files whole and creates folders, reporting
 * failures as text instead of throwing on I/O errors. The write path is strictly ordered: data is
 * synced and closed before the rename, and the folder is synced after it. Reading keeps a missing
 * file apart from an unreadable one, so callers can treat the first as a normal fresh start.
 */
#include "platform/store/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace zv {
namespace {

// Reads errno, so it has to run before any cleanup call such as close or unlink can change it.
std::string Errno(std::string_view what, const std::filesystem::path& p) {
  return std::string(what) + " " + p.string() + ": " + std::strerror(errno);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may accept only part: if 6 of 10 bytes go out, the loop continues with the remaining
    // 4.
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::filesystem::path TempPathFor(const std::filesystem::path& file) {
  std::filesystem::path tmp = file;
  tmp += ".tmp";
  return tmp;
}

std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view contents, mode_t mode) {
  const std::filesystem::path tmp = TempPathFor(file);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return Errno("cannot create", tmp);
  // A stale temp file keeps its old mode through O_CREAT; set ours.
  if (::fchmod(fd, mode) != 0 || !WriteAll(fd, contents) || ::fsync(fd) != 0) {
    std::string err = Errno("cannot write", tmp);
    ::close(fd);
    ::unlink(tmp.c_str());
    return err;
  }
  // Some file systems report a delayed write error only at close, so the old file is not replaced
  // until this succeeds.
  if (::close(fd) != 0) {
    std::string err = Errno("cannot close", tmp);
    ::unlink(tmp.c_str());
    return err;
  }
  // Both names are in one folder, hence on one file system, where rename swaps the file in a
  // single step.
  if (::rename(tmp.c_str(), file.c_str()) != 0) {
    std::string err = Errno("cannot replace", file);
    ::unlink(tmp.c_str());
    return err;
  }
  // Make the rename itself durable.
  std::filesystem::path dir = file.parent_path();
  // A bare file name has no parent path; its folder is the working directory.
  if (dir.empty()) dir = ".";
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Syncing the folder is best effort: the new file is already in place, so a failure here is not
  // reported.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
}

FileRead ReadWholeFile(const std::filesystem::path& file) {
  FileRead result;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The status is still Missing here, and no error text is set.
    if (errno == ENOENT) return result;
    result.status = FileRead::Status::Failed;
    result.error = Errno("cannot open", file);
    return result;
  }
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = FileRead::Status::Failed;
      result.error = Errno("cannot read", file);
      // Drops the part already read, so a failed read never hands out half a file.
      result.contents.clear();
      ::close(fd);
      return result;
    }
    if (n == 0) break;
    result.contents.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  result.status = FileRead::Status::Ok;
  return result;
}

std::string EnsureDirectory(const std::filesystem::path& dir) {
  std::error_code ec;
  // A folder that already exists keeps its permissions.
  if (std::filesystem::is_directory(dir, ec)) return {};
  std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
  return {};
}

}  // namespace zv
