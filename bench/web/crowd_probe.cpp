// zv-web-crowd: a hostile crowd against zorvanes-web on loopback, and meanwhile one honest
// player from 127.0.0.1 logging in every 2 s and reading its profile every 50 ms over a
// kept connection. Prints the honest latencies (ms) and failures, and what the crowd got.
//   zv-web-crowd PORT signups IN_FLIGHT ADDRESSES SECONDS    registrations kept in flight
//   zv-web-crowd PORT guesses  TOTAL ADDRESSES                wrong passwords at one account
//   zv-web-crowd PORT idle     SOCKETS ADDRESSES SECONDS      sockets that never send
//   zv-web-crowd PORT health   SECONDS                        /healthz every 50 ms, reads beside it
// The crowd's addresses are 127.0.1.1 upwards.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/raw_http.h"

using namespace std::chrono_literals;
using zv::test::RawConnection;
using zv::test::RawReply;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kReplyWait = 20s;  // what the client gives a request
constexpr const char* kHonest = "Honest";

std::string CrowdAddress(int n) { return "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250); }

std::string Get(const std::string& pathAndQuery, const std::string& cookie = "", bool close = false) {
  std::string r = "GET " + pathAndQuery + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!cookie.empty()) r += "Cookie: " + cookie + "\r\n";
  if (close) r += "Connection: close\r\n";
  return r + "\r\n";
}

std::string Services(const std::string& fileAndQuery) { return "/Zorvanes/WebServices/" + fileAndQuery; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One request on a new connection; nothing when refused, reset or not answered in time.
std::optional<RawReply> Once(int port, const std::string& request, const std::string& from = "127.0.0.1",
                             std::chrono::milliseconds wait = kReplyWait) {
  RawConnection c(port, from);
  if (!c.connected() || !c.Send(request)) return std::nullopt;
  return c.Read(wait);
}

// The raw client lower-cases the header block; the token itself is lower-case hex.
std::string CookieOf(const RawReply& r) {
  const std::string name = "set-cookie: zvsession=";
  const auto at = r.headers.find(name);
  if (at == std::string::npos) return {};
  const auto start = at + name.size();
  return "ZvSession=" + r.headers.substr(start, r.headers.find_first_of(";\r", start) - start);
}

class Latencies {
 public:
  void Add(double ms) {
    std::lock_guard lock(mutex_);
    ms_.push_back(ms);
  }
  void Fail() { ++failed_; }
  std::string Summary() {
    std::lock_guard lock(mutex_);
    std::sort(ms_.begin(), ms_.end());
    auto at = [&](double q) { return ms_.empty() ? 0.0 : ms_[static_cast<size_t>(q * (ms_.size() - 1))]; };
    char out[160];
    std::snprintf(out, sizeof out, "%zu ok, %d failed; ms p50 %.1f p99 %.1f max %.1f", ms_.size(), failed_.load(),
                  at(0.5), at(0.99), at(1.0));
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<double> ms_;
  std::atomic<int> failed_{0};
};

// The honest player: an account made before the crowd comes, then logins and reads.
class HonestPlayer {
 public:
  explicit HonestPlayer(int port) : port_(port) {
    Once(port_, Get(Services(std::string("Register.php?Username=") + kHonest + "&Password=secret1&Email=h%40e.org")));
    auto r = Once(port_, Get(Services(std::string("Login.php?Username=") + kHonest + "&Password=secret1")));
    if (r && r->status == 200) {
      id_ = r->body;
      cookie_ = CookieOf(*r);
    }
  }
  bool ready() const { return !cookie_.empty(); }

  void Run(Clock::time_point end) {
    std::thread logins([&] {
      while (Clock::now() < end) {
        const auto start = Clock::now();
        auto r = Once(port_, Get(Services(std::string("Login.php?Username=") + kHonest + "&Password=secret1"), "", true));
        if (r && r->status == 200) {
          logins_.Add(Ms(Clock::now() - start));
        } else {
          logins_.Fail();
        }
        std::this_thread::sleep_until(start + 2s);
      }
    });
    std::unique_ptr<RawConnection> kept;
    while (Clock::now() < end) {
      const auto start = Clock::now();
      if (!kept || !kept->connected()) kept = std::make_unique<RawConnection>(port_);
      std::optional<RawReply> r;
      if (kept->Send(Get(Services("UserDetails.php?UserID=" + id_), cookie_))) r = kept->Read(kReplyWait);
      if (r && r->status == 200) {
        reads_.Add(Ms(Clock::now() - start));
      } else {
        reads_.Fail();
        kept.reset();  // a new connection next time, as the client would
      }
      std::this_thread::sleep_until(start + 50ms);
    }
    logins.join();
  }
  void Print() {
    std::printf("  honest logins: %s\n", logins_.Summary().c_str());
    std::printf("  honest reads:  %s\n", reads_.Summary().c_str());
  }

 private:
  int port_;
  std::string id_, cookie_;
  Latencies logins_, reads_;
};

class Tally {
 public:
  void Count(const std::optional<RawReply>& r) {
    std::lock_guard lock(mutex_);
    ++byStatus_[r ? r->status : 0];
  }
  void Print(const char* what) {
    std::lock_guard lock(mutex_);
    std::printf("  %s:", what);
    for (auto [status, n] : byStatus_) std::printf(" %s %d", status ? std::to_string(status).c_str() : "none", n);
    std::printf("\n");
  }

 private:
  std::mutex mutex_;
  std::map<int, int> byStatus_;
};

int Signups(int port, int inFlight, int addresses, int seconds) {
  HonestPlayer honest(port);
  if (!honest.ready()) return std::fprintf(stderr, "the honest player could not log in\n"), 1;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  Tally tally;
  std::atomic<int> next{0};
  std::vector<std::thread> crowd;
  for (int i = 0; i < inFlight; ++i) {
    crowd.emplace_back([&, i] {
      // Each keeps one registration in flight, on a new connection each time; refused
      // connections are tried again at once.
      while (Clock::now() < end) {
        const std::string name = "Crowd" + std::to_string(next++);
        auto r = Once(port, Get(Services("Register.php?Username=" + name + "&Password=secret1&Email=c%40e.org"), "", true),
                      CrowdAddress(i % addresses), std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()) + 1s);
        tally.Count(r);
        if (!r) std::this_thread::sleep_for(10ms);
      }
    });
  }
  honest.Run(end);
  for (auto& t : crowd) t.join();
  std::printf("registrations kept in flight: %d from %d addresses for %d s\n", inFlight, addresses, seconds);
  honest.Print();
  tally.Print("crowd replies by status");
  return 0;
}

int Guesses(int port, int total, int addresses) {
  Once(port, Get(Services("Register.php?Username=Target&Password=secret1&Email=t%40e.org")));
  HonestPlayer honest(port);
  if (!honest.ready()) return std::fprintf(stderr, "the honest player could not log in\n"), 1;
  Tally tally;
  std::atomic<int> wrong{0};
  std::atomic<bool> done{false};
  const auto start = Clock::now();
  std::vector<std::thread> crowd;
  for (int a = 0; a < addresses; ++a) {
    crowd.emplace_back([&, a] {
      for (int i = a; i < total; i += addresses) {
        auto r = Once(port, Get(Services("Login.php?Username=Target&Password=guess" + std::to_string(i)), "", true),
                      CrowdAddress(a));
        tally.Count(r);
        if (r && r->body == "Username and password are incorrect") ++wrong;
      }
    });
  }
  std::thread watch([&] {
    for (auto& t : crowd) t.join();
    done = true;
  });
  // The honest player goes on for the whole attack, and at least 10 s.
  while (!done || Clock::now() < start + 10s) honest.Run(Clock::now() + 2s);
  watch.join();
  std::printf("guesses: %d from %d addresses in %.1f s; password checks (wrong replies): %d\n", total, addresses,
              std::chrono::duration<double>(Clock::now() - start).count(), wrong.load());
  honest.Print();
  tally.Print("crowd replies by status");
  return 0;
}

int Idle(int port, int sockets, int addresses, int seconds) {
  if (!zv::test::RaiseOpenFileLimit(static_cast<size_t>(sockets + 256))) {
    return std::fprintf(stderr, "cannot open that many files\n"), 1;
  }
  HonestPlayer honest(port);
  if (!honest.ready()) return std::fprintf(stderr, "the honest player could not log in\n"), 1;
  std::vector<std::unique_ptr<RawConnection>> held(static_cast<size_t>(sockets));
  int open = 0;
  for (int i = 0; i < sockets; ++i) {
    held[i] = std::make_unique<RawConnection>(port, CrowdAddress(i % addresses));
    open += held[i]->connected();
  }
  std::printf("idle sockets: %d from %d addresses, %d connected at first\n", sockets, addresses, open);
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  std::atomic<int> reopened{0};
  std::thread keeper([&] {
    // The crowd opens again what the server closed.
    while (Clock::now() < end) {
      for (int i = 0; i < sockets && Clock::now() < end; ++i) {
        if (held[i]->connected() && !held[i]->ClosedWithin(0ms)) continue;
        held[i] = std::make_unique<RawConnection>(port, CrowdAddress(i % addresses));
        ++reopened;
      }
      std::this_thread::sleep_for(200ms);
    }
  });
  // New honest clients: each request on a connection of its own.
  Latencies fresh;
  std::thread newcomers([&] {
    while (Clock::now() < end) {
      const auto start = Clock::now();
      auto r = Once(port, Get("/healthz", "", true), "127.0.0.1", 5s);
      if (r && r->status == 200) {
        fresh.Add(Ms(Clock::now() - start));
      } else {
        fresh.Fail();
      }
      std::this_thread::sleep_until(start + 20ms);
    }
  });
  honest.Run(end);
  newcomers.join();
  keeper.join();
  honest.Print();
  std::printf("  new connections: %s\n", fresh.Summary().c_str());
  std::printf("  crowd sockets opened again after a close: %d\n", reopened.load());
  return 0;
}

int Health(int port, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  HonestPlayer honest(port);
  Latencies health, ready;
  std::thread reads([&] {
    if (honest.ready()) honest.Run(end);
  });
  std::thread readiness([&] {
    while (Clock::now() < end) {
      const auto start = Clock::now();
      auto r = Once(port, Get("/readyz", "", true), "127.0.0.1", 5s);
      if (r) {
        ready.Add(Ms(Clock::now() - start));
      } else {
        ready.Fail();
      }
      std::this_thread::sleep_until(start + 200ms);
    }
  });
  while (Clock::now() < end) {
    const auto start = Clock::now();
    auto r = Once(port, Get("/healthz", "", true), "127.0.0.1", 30s);
    if (r && r->status == 200) {
      health.Add(Ms(Clock::now() - start));
    } else {
      health.Fail();
    }
    std::this_thread::sleep_until(start + 50ms);
  }
  reads.join();
  readiness.join();
  std::printf("  /healthz: %s\n", health.Summary().c_str());
  std::printf("  /readyz answered (any status): %s\n", ready.Summary().c_str());
  honest.Print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zv-web-crowd PORT signups|guesses|idle|health ARGS (see the source)\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const std::string mode = argv[2];
  auto arg = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
  if (mode == "signups") return Signups(port, arg(3, 1024), arg(4, 8), arg(5, 20));
  if (mode == "guesses") return Guesses(port, arg(3, 1500), arg(4, 50));
  if (mode == "idle") return Idle(port, arg(3, 10240), arg(4, 80), arg(5, 20));
  if (mode == "health") return Health(port, arg(3, 30));
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
