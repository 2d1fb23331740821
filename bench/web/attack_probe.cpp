// zv-web-attack PORT [SLOW] [IDLE] [SECONDS]: holds SLOW clients that send a header line
// every 4 s and IDLE sockets that send nothing (from 127.0.0.2 upwards), and meanwhile
// times a health check from 127.0.0.1 every 50 ms; prints the latency percentiles.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "web/raw_http.h"

using namespace std::chrono_literals;
using zv::test::RawConnection;

namespace {

// The interval counts for all slow clients together: when it elapses, each of them sends one line.
constexpr auto kSlowLineEvery = 4s;  // what took the thread-per-connection server down
constexpr int kIdlePerAddress = 100;

std::string Address(int n) { return "127.0." + std::to_string(n / 250) + "." + std::to_string(2 + n % 250); }

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zv-web-attack PORT [SLOW=64] [IDLE=5000] [SECONDS=20]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int slowCount = argc > 2 ? std::atoi(argv[2]) : 64;
  const int idleCount = argc > 3 ? std::atoi(argv[3]) : 5000;
  const int seconds = argc > 4 ? std::atoi(argv[4]) : 20;
  if (!zv::test::RaiseOpenFileLimit(static_cast<size_t>(slowCount + idleCount + 256))) {
    std::fprintf(stderr, "cannot open that many files\n");
    return 1;
  }
  std::vector<std::unique_ptr<RawConnection>> slow, idle;
  for (int i = 0; i < slowCount; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port, Address(i % 4)));
    // No blank line follows, here or later, so the server never sees the end of the headers.
    slow.back()->Send("GET /healthz HTTP/1.1\r\n");
  }
  int idleOpen = 0;
  for (int i = 0; i < idleCount; ++i) {
    idle.push_back(std::make_unique<RawConnection>(port, Address(10 + i / kIdlePerAddress)));
    idleOpen += idle.back()->connected();
  }
  std::vector<double> latencies;
  int failed = 0, line = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  auto nextSlowLine = std::chrono::steady_clock::now() + kSlowLineEvery;
  while (std::chrono::steady_clock::now() < end) {
    if (std::chrono::steady_clock::now() >= nextSlowLine) {
      for (auto& s : slow) s->Send("X-Slow-" + std::to_string(line) + ": 1\r\n");
      ++line;
      // Steps from the planned time, not from now, so a slow probe does not shift the schedule.
      nextSlowLine += kSlowLineEvery;
    }
    // Taken before the connection is made, so the latency includes setting it up.
    const auto start = std::chrono::steady_clock::now();
    RawConnection probe(port);
    probe.Send("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    auto reply = probe.Read(5s);
    if (reply && reply->status == 200) {
      latencies.push_back(Ms(std::chrono::steady_clock::now() - start));
    } else {
      // Failed probes stay out of the percentiles and show up in the count and the exit status
      // instead.
      ++failed;
    }
    std::this_thread::sleep_for(50ms);
  }
  std::sort(latencies.begin(), latencies.end());
  // The index rounds down: with 200 samples, p99 is 0.99 * 199 = 197.01, hence element 197. The
  // empty check also keeps size() - 1 from wrapping.
  auto at = [&](double q) { return latencies.empty() ? 0.0 : latencies[static_cast<size_t>(q * (latencies.size() - 1))]; };
  std::printf("slow clients %d, idle sockets %d (connected %d), probes %zu answered, %d failed; "
              "latency ms p50 %.2f p99 %.2f max %.2f\n",
              slowCount, idleCount, idleOpen, latencies.size(), failed, at(0.5), at(0.99), at(1.0));
  return failed == 0 ? 0 : 1;
}
