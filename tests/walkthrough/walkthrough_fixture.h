#pragma once
// The walk-through's fixture: the real client run as a child process through a --script
// against real zorvanes-web and zorvanes-realtime processes on loopback.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "account/web_services.h"
#include "platform/core/app.h"
#include "platform/http/http_client.h"
#include "platform/net/net_client.h"
#include "rooms/realtime_config.h"
#include "support/quiet_app.h"
#include "web/backend_seed.h"
#include "support/test_server_key.h"
#include "web/server_process.h"

namespace zv::game::walk {

using test::ReadFile;

constexpr int kClientTimeoutSeconds = 240;
constexpr int kStartWaitMs = 20000;

inline bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

// A child process with its output in a file; stopped by its pid when the object goes.
class Child {
 public:
  bool Start(const std::vector<std::string>& argv, const std::string& outPath) {
    pid_ = fork();
    if (pid_ == 0) {
      const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    return pid_ > 0;
  }
  // The exit code, or -1 when it did not end within `seconds`.
  // `tick` runs between polls (a test-side app that must keep stepping meanwhile).
  int Wait(int seconds, const std::function<void()>& tick = {}) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (tick) tick();
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

inline bool WaitForFile(const std::string& path, const std::string& fragment, int ms) {
  for (int i = 0; i < ms / 50; ++i) {
    if (ReadFile(path).find(fragment) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

inline int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
  return s;
}

class Walkthrough : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    windowed_ = GetParam();
    if (windowed_ && !HaveDisplay()) GTEST_SKIP() << "no X display: scripts/test.sh starts Xvfb for this test";
    std::filesystem::create_directories(ZV_SCREENSHOT_DIR);
    // Both servers share the test key, so the room server's tickets and match records count.
    ASSERT_TRUE(web_.Start({"--db", "sqlite:" + tmp_.path() + "/web.db", "--pwhash-cost", "min", "--server-key-file",
                            test_support::TestServerKeyFile()},
                           tmp_.path() + "/web.log"))
        << ReadFile(tmp_.path() + "/web.log");
    const std::string rtOut = tmp_.path() + "/rt.out";
    ASSERT_TRUE(realtime_.Start({ZV_REALTIME_EXE, "--listen", "127.0.0.1:0", "--server-key-file",
                                 test_support::TestServerKeyFile(), "--backend-url", web_.url()},
                                rtOut));
    ASSERT_TRUE(WaitForFile(rtOut, "listening ", kStartWaitMs)) << ReadFile(rtOut);
    const std::string line = ReadFile(rtOut);
    const size_t at = line.find("listening ") + 10;
    rtAddress_ = line.substr(at, line.find(' ', at) - at);
  }

  std::string Shots() const { return std::string(ZV_SCREENSHOT_DIR) + (windowed_ ? "/front_" : "/front_headless_"); }
  // The links the windowed client handed to the desktop, one a line.
  std::string OpenedUrls() const { return tmp_.path() + "/opened_urls.txt"; }
  std::string Profile(const std::string& name) const { return tmp_.path() + "/profiles/" + name; }

  std::vector<std::string> ClientArgs(const std::string& profile, const std::string& web, const std::string& script) {
    const std::string path = tmp_.path() + "/" + profile + std::to_string(runs_) + ".script";
    std::ofstream(path) << Replace(Replace(script, "{SHOTS}", Shots()), "{TMP}", tmp_.path());
    std::vector<std::string> a = {ZV_CLIENT_EXE, "--no-audio", "--data-dir", tmp_.path() + "/profiles", "--profile",
                                  profile,       "--web",      web,          "--realtime", rtAddress_,
                                  "--script",    path};
    if (windowed_) {
      // A window opens links on the desktop: here a stand-in that writes down what it got.
      const std::string opener = tmp_.path() + "/url_opener.sh";
      std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" << OpenedUrls() << "\"\n";
      std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
      a.insert(a.end(), {"--width", "1280", "--height", "720", "--url-opener", opener});
    } else {
      a.push_back("--headless");
    }
    return a;
  }
  void Environment() const {
    if (windowed_) {
      setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    } else {
      unsetenv("DISPLAY");
    }
  }
  // Runs the client through the script to its end; its exit code (0: every step passed).
  int RunClient(const std::string& profile, const std::string& script, std::string web = {}) {
    Child client;
    const std::string out = tmp_.path() + "/client" + std::to_string(++runs_) + ".out";
    const std::string display = HaveDisplay() ? std::getenv("DISPLAY") : "";
    Environment();
    EXPECT_TRUE(client.Start(ClientArgs(profile, web.empty() ? web_.url() : web, script), out));
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    const int rc = client.Wait(kClientTimeoutSeconds, tick_);
    output_ = ReadFile(out);
    allOutput_ += output_;
    return rc;
  }

  // One backend call from the test's own app (its own session cookie).
  std::string Http(const std::string& url) {
    AppScope scope(app_);
    auto f = app_.Service<HttpClient>().Get(url);
    for (int i = 0; i < 20000 && !f.ready(); ++i) {
      app_.Step(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(f.ready());
    return f.ready() ? std::string(WebServices::Trim(f.get().ok() ? f.get().text : f.get().error)) : std::string();
  }
  std::string Url(UrlType t, std::initializer_list<std::pair<std::string_view, WebServices::Value>> q) {
    return WebServices::WithQuery(WebServices::FetchUrl(web_.url(), static_cast<int>(t)), q);
  }
  // `name`'s match as a room server recorded it, then the player's upload of it through
  // the test's session (which must be that player's); the upload's reply.
  std::string PlayRecorded(const std::string& id, const std::string& name, const web::MatchFigures& f) {
    const std::string key = name + "-" + std::to_string(++recorded_);
    const std::string reply = test::PostMatchRecord(web_.url(), test::OnePlayerRecord(name, f, key)).body;
    if (reply != "Recorded") return "the record was refused: " + reply;
    std::string url = WebServices::FetchUrl(web_.url(), static_cast<int>(UrlType::UpdateScore));
    char sep = '?';
    for (const auto& [k, v] : test::UploadOf(id, f)) {
      url += sep + k + "=" + WebServices::EncodeQueryComponent(v);
      sep = '&';
    }
    return Http(url);
  }
  // Experience and diamonds put straight into the account.
  void Fund(const std::string& id, std::int64_t xp, std::int64_t diamonds) {
    ASSERT_TRUE(test::FundAccount(tmp_.path() + "/web.db", std::stoll(id), xp, diamonds));
  }

  // The test's own room client, in the lobby of the realtime process as `name`.
  bool ConnectWatcher(const std::string& name) {
    AppScope scope(app_);
    auto& net = app_.Service<net::NetClient>();
    net::NetSettings s;
    s.host = rtAddress_.substr(0, rtAddress_.find(':'));
    s.port = static_cast<std::uint16_t>(std::stoi(rtAddress_.substr(rtAddress_.find(':') + 1)));
    s.gameVersion = kGameVersion;
    s.userId = s.nickName = name;
    s.ticket = test_support::TestTicket(name);  // a watcher logged in elsewhere
    if (!net.ConnectUsingSettings(s)) return false;
    for (int i = 0; i < 2000 && !net.InLobby(); ++i) {
      app_.Step(1.0 / 60.0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return net.InLobby();
  }

  bool windowed_ = false;
  test::TempDir tmp_;
  test::ServerProcess web_;
  Child realtime_;
  int recorded_ = 0;
  std::string rtAddress_;
  App app_{test_support::QuietApp()};
  int runs_ = 0;
  // Runs while a client runs (every 100 ms), for a test-side app that takes part.
  std::function<void()> tick_;
  std::string output_, allOutput_;
};

}  // namespace zv::game::walk
