/*
 * Holds device state for the game and opens addresses in an external program. OpenURL filters the
 * address, records it and, when launching is enabled, passes it to Launch, which starts the opener
 * in a detached process and waits only until exec has succeeded or failed. Quit requests go to the
 * App when there is one, otherwise to a local flag.
 */
#include "platform/device/device.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstring>

namespace zv {
namespace {

// The size test must come first, because std::equal reads prefix.size() characters from text. The
// casts matter since tolower is undefined for negative char values.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// RFC 3986: unreserved, reserved and the percent sign of an escape.
bool IsUriCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(c) != std::string_view::npos;
}

bool IsWellFormedEscapes(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // An escape needs two hex digits after the percent sign: "%41" passes, while "%4" at the end
    // fails.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      return false;
    }
    i += 2;
  }
  return true;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  if (StartsWithNoCase(url, "mailto:")) {
    // A mailto address has no host to check, so its characters and escapes are checked instead.
    const std::string_view rest = url.substr(7);
    return !rest.empty() && std::all_of(rest.begin(), rest.end(), IsUriCharacter) && IsWellFormedEscapes(rest);
  }
  std::string_view rest;
  if (StartsWithNoCase(url, "https://")) {
    rest = url.substr(8);
  } else if (StartsWithNoCase(url, "http://")) {
    rest = url.substr(7);
  } else {
    return false;
  }
  const bool printable = std::all_of(url.begin(), url.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    // Keeps visible ASCII only, which rules out spaces, control characters and bytes of 0x7f and
    // above.
    return u > 0x20 && u < 0x7f;
  });
  if (!printable) return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
  // A bracketed IPv6 host contains colons itself, so it is cut at the bracket and not at the first
  // colon: "[::1]:80" gives "::1".
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    host = host.substr(1, close - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return !host.empty();
}

Device::Device(App& app) : app_(&app), log_(app.log().Channel("device")) {}

Device::Device(Log& log, DeviceSettings settings) : log_(log.Channel("device")), settings_(std::move(settings)) {}

OpenUrlResult Device::OpenURL(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    log_.Warn("OpenURL refused an address that is not http, https or mailto");
    return OpenUrlResult::Refused;
  }
  // Recorded before launching, so a failed launch still updates it, while a refused address leaves
  // the earlier one.
  lastOpenedUrl_ = std::string(url);
  if (!settings_.launchUrls) {
    log_.Info("OpenURL " + lastOpenedUrl_ + " (not launched)");
    return OpenUrlResult::Recorded;
  }
  if (!Launch(lastOpenedUrl_)) return OpenUrlResult::LaunchFailed;
  log_.Info("OpenURL " + lastOpenedUrl_);
  return OpenUrlResult::Launched;
}

// Forks twice and learns the outcome through a pipe: the exit status of the first child tells
// whether the second fork worked, the pipe whether exec did.
bool Device::Launch(const std::string& url) {
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::string program = settings_.urlOpener;
  char* const argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  int report[2];
  // Close-on-exec shuts the opener's write end when exec succeeds. The parent closes its own copy
  // too, or its read would never reach end of file.
  if (::pipe2(report, O_CLOEXEC) != 0) {
    log_.Error(std::string("OpenURL could not start the opener: ") + std::strerror(errno));
    return false;
  }

  const pid_t child = ::fork();
  if (child < 0) {
    // Saved at once, since close may overwrite errno.
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    log_.Error(std::string("OpenURL could not start the opener: ") + std::strerror(err));
    return false;
  }
  if (child == 0) {
    // A second fork hands the opener to init, so the app never collects a zombie.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::setsid();
      const int devnull = ::open("/dev/null", O_RDWR);
      if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
      }
      ::execvp(program.c_str(), argv);
      // Reached only when exec failed, because a successful exec does not return.
      const int err = errno;
      [[maybe_unused]] auto n = ::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }

  ::close(report[1]);
  int status = 0;
  // The first child exits right after its fork, so this wait is short; a signal merely restarts
  // it.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The report pipe closes unread when exec succeeds, or carries exec's errno.
  int execError = 0;
  ssize_t n;
  while ((n = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  // A whole int means exec failed; end of file gives n = 0.
  if (n == static_cast<ssize_t>(sizeof execError)) {
    log_.Error("OpenURL could not run " + program + ": " + std::strerror(execError));
    return false;
  }
  // Nothing reaches the pipe when the second fork fails, so that case shows only in the exit
  // status.
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    log_.Error("OpenURL could not start the opener");
    return false;
  }
  return true;
}

void Device::SetClipboardText(std::string text) {
  clipboard_ = std::move(text);
  // The text stays in clipboard_ even when the writer refuses it.
  if (clipboardWriter_ && !clipboardWriter_(clipboard_)) log_.Warn("the clipboard did not take the text");
}

void Device::Quit() {
  quitRequested_ = true;
  if (app_) app_->Quit();
}

// With an App its own flag decides, so a quit requested elsewhere in the app is seen here too.
bool Device::quitRequested() const { return app_ ? app_->quitRequested() : quitRequested_; }

void Device::SetQualityLevel(int level) {
  // With three levels, a request for 7 becomes 2 and -1 becomes 0.
  settings_.qualityLevel = std::clamp(level, 0, kQualityLevelCount - 1);
}

void Device::SetScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  settings_.screenWidth = width;
  settings_.screenHeight = height;
}

}  // namespace zv
