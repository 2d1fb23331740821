#pragma once
// A zorvanes-realtime process on a free loopback port (it prints "listening HOST:PORT"),
// stopped by its pid when the object goes.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "support/test_server_key.h"

namespace zv::test_support {

class RealtimeProcess {
 public:
  // `binary` started with "--listen 127.0.0.1:0" and then `args`.
  RealtimeProcess(const char* binary, const std::vector<std::string>& args) {
    std::vector<std::string> all = {binary, "--listen", "127.0.0.1:0", "--server-key-file", TestServerKeyFile()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execv(binary, argv.data());
      _exit(127);
    }
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    unsigned p = 0;
    if (f && fgets(line, sizeof line, f) && std::sscanf(line, "listening 127.0.0.1:%u", &p) == 1) {
      port_ = static_cast<uint16_t>(p);
    }
    if (f) fclose(f);
  }
  ~RealtimeProcess() { Stop(SIGTERM); }
  RealtimeProcess(const RealtimeProcess&) = delete;
  RealtimeProcess& operator=(const RealtimeProcess&) = delete;

  void Stop(int signal) {
    // kill with 0 or -1 would signal a whole group of processes.
    if (pid_ <= 0) return;
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  uint16_t port() const { return port_; }
  bool up() const { return port_ != 0; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
};

}  // namespace zv::test_support
