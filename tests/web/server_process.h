#pragma once
// Starts the real zorvanes-web on a free loopback port and stops it by its pid.
#include <sys/types.h>

#include <string>
#include <vector>

namespace zv::test {

class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Runs the server with `args` (plus --listen 127.0.0.1:0) and waits for its
  // "listening on" line. stderr goes to `logPath`. Returns false on failure.
  bool Start(const std::vector<std::string>& args, const std::string& logPath);
  void Kill(int signal);  // sends the signal and reaps the process
  bool running() const { return pid_ > 0; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& url() const { return url_; }
  int exitStatus() const { return status_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int status_ = 0;
  std::string url_;
};

// A folder under the system's temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);

}  // namespace zv::test
