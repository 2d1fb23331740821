#pragma once
// Delivers finished match records to the web backend over the servers' channel, on a
// thread of its own: the room server's loop only queues, so a slow or unreachable backend
// never stalls a room. A record is retried a few times, then dropped and counted.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "realtime/core/match_recorder.h"
#include "shared/match_channel.h"

namespace zv::realtime {

class MatchRecordPoster : public MatchRecordSink {
 public:
  struct Options {
    int attempts = 5;            // the waits between them double from the first
    double firstRetrySeconds = 0.5;
    long timeoutMs = 5000;        // one request
    size_t maxQueued = 10000;     // beyond it new records are dropped, not the room server's memory
  };
  // `backendUrl`: the web backend's base, for example "http://127.0.0.1:8080".
  MatchRecordPoster(std::string backendUrl, server::MatchChannel channel, Options options);
  ~MatchRecordPoster() override;  // tries what is queued once more, then stops

  void Deliver(std::string recordJson) override;
  uint64_t delivered() const { return delivered_; }
  uint64_t failed() const { return failed_; }

 private:
  // The backend's answer: taken, refused for good, or worth trying again.
  enum class Outcome { Taken, Refused, Retry };
  Outcome Post(const std::string& body) const;
  void Run();

  std::string url_;
  server::MatchChannel channel_;
  Options options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::string> queue_;
  bool stopping_ = false;
  std::atomic<uint64_t> delivered_{0}, failed_{0};
  std::thread thread_;
};

}  // namespace zv::realtime
