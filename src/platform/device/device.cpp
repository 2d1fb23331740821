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

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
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
    return u > 0x20 && u < 0x7f;
  });
  if (!printable) return false;
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view host = authority;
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
    log_.Warn("OpenURL refused an address that is not http or https");
    return OpenUrlResult::Refused;
  }
  lastOpenedUrl_ = std::string(url);
  if (!settings_.launchUrls) {
    log_.Info("OpenURL " + lastOpenedUrl_ + " (not launched)");
    return OpenUrlResult::Recorded;
  }
  if (!Launch(lastOpenedUrl_)) return OpenUrlResult::LaunchFailed;
  log_.Info("OpenURL " + lastOpenedUrl_);
  return OpenUrlResult::Launched;
}

bool Device::Launch(const std::string& url) {
  // Everything the children need is made before fork: after it only async-signal-safe calls.
  std::string program = settings_.urlOpener;
  char* const argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    log_.Error(std::string("OpenURL could not start the opener: ") + std::strerror(errno));
    return false;
  }

  const pid_t child = ::fork();
  if (child < 0) {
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
      const int err = errno;
      [[maybe_unused]] auto n = ::write(report[1], &err, sizeof err);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The report pipe closes unread when exec succeeds, or carries exec's errno.
  int execError = 0;
  ssize_t n;
  while ((n = ::read(report[0], &execError, sizeof execError)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n == static_cast<ssize_t>(sizeof execError)) {
    log_.Error("OpenURL could not run " + program + ": " + std::strerror(execError));
    return false;
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    log_.Error("OpenURL could not start the opener");
    return false;
  }
  return true;
}

void Device::Quit() {
  quitRequested_ = true;
  if (app_) app_->Quit();
}

bool Device::quitRequested() const { return app_ ? app_->quitRequested() : quitRequested_; }

void Device::SetQualityLevel(int level) {
  settings_.qualityLevel = std::clamp(level, 0, kQualityLevelCount - 1);
}

void Device::SetScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  settings_.screenWidth = width;
  settings_.screenHeight = height;
}

}  // namespace zv
