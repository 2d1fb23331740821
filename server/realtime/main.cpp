// zorvanes-realtime: the room server.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "common/config/toml_config.h"
#include "realtime/backend/match_record_poster.h"
#include "realtime/core/server.h"
#include "realtime/enet/enet_front.h"
#include "realtime/clock.h"
#include "realtime/metrics/metrics_endpoint.h"
#include "realtime/metrics/room_server_metrics.h"
#include "tickets/room_ticket.h"

using namespace zv::realtime;

namespace {

ProcessFigures ReadProcessFigures() {
  ProcessFigures p;
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  p.cpuSeconds = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1e6 + ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1e6;
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  if (statm >> pages >> resident) p.residentBytes = double(resident) * double(sysconf(_SC_PAGESIZE));
  return p;
}

void FillProcessStats(zv::wire::Stats& s) {
  auto p = ReadProcessFigures();
  s.cpuSeconds = p.cpuSeconds;
  s.rssBytes = p.residentBytes;
}

// HOST:PORT into its parts; false when the port is not a number.
bool SplitListen(const std::string& text, std::string& host, uint16_t& port) {
  auto colon = text.rfind(':');
  host = colon == std::string::npos ? text : text.substr(0, colon);
  try {
    int n = colon == std::string::npos ? 0 : std::stoi(text.substr(colon + 1));
    if (n < 0 || n > 65535) return false;
    port = static_cast<uint16_t>(n);
  } catch (...) {
    return false;
  }
  return true;
}

// "eu" numbers regions in the order given; "eu=3" names the number.
bool ParseRegions(const std::vector<std::string>& args, std::vector<zv::wire::RegionInfo>& out, std::string& err) {
  // A plain name takes the number after the previous one, so "eu=3" then "us" gives 3 and 4. On
  // failure, out keeps the regions parsed before the bad one.
  int32_t next = 0;
  for (auto& a : args) {
    zv::wire::RegionInfo r;
    auto eq = a.find('=');
    r.code = a.substr(0, eq);
    if (r.code.empty()) {
      err = "empty region name";
      return false;
    }
    if (eq != std::string::npos) {
      try {
        r.number = std::stoi(a.substr(eq + 1));
      } catch (...) {
        err = "bad region number in " + a;
        return false;
      }
    } else {
      r.number = next;
    }
    next = r.number + 1;
    out.push_back(r);
  }
  return true;
}

void PrintSummary(const Server& server, const EnetFront& front) {
  auto& c = server.counters();
  auto& f = front.filter();
  std::fprintf(stderr, "zorvanes-realtime: datagrams %llu, filtered %llu (", (unsigned long long)front.datagrams(),
               (unsigned long long)f.dropped());
  for (int v = 1; v < int(DatagramFilter::Verdict::Count); ++v) {
    auto verdict = DatagramFilter::Verdict(v);
    std::fprintf(stderr, "%s%s %llu", v > 1 ? ", " : "", DatagramFilter::Name(verdict),
                 (unsigned long long)f.count(verdict));
  }
  std::fprintf(stderr, "), slow peers %llu, hello time-outs %llu, taken over %llu, send failures %llu\n",
               (unsigned long long)c.slowPeers, (unsigned long long)c.helloTimeouts,
               (unsigned long long)c.takenOver, (unsigned long long)c.sendFailures);
  std::fprintf(stderr,
               "zorvanes-realtime: received %llu, dropped %llu (malformed %llu, oversized %llu, mistyped %llu, "
               "unknown %llu, refused %llu, flooded %llu), streams relayed %llu, stored bytes %zu\n",
               (unsigned long long)c.received, (unsigned long long)c.dropped(), (unsigned long long)c.malformed,
               (unsigned long long)c.oversized, (unsigned long long)c.mistyped, (unsigned long long)c.unknown,
               (unsigned long long)c.refused, (unsigned long long)c.flooded, (unsigned long long)c.streamsRelayed,
               server.ledger().total());
  std::fprintf(stderr, "zorvanes-realtime: refusals");
  for (size_t r = 0; r < size_t(Refusal::Count); ++r) {
    if (c.refusals[r]) std::fprintf(stderr, " %s %llu", RefusalName(Refusal(r)), (unsigned long long)c.refusals[r]);
  }
  std::fprintf(stderr, "\n");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Zorvanes room server"};
  std::string listen = "127.0.0.1:0";
  std::vector<std::string> regionArgs;
  bool stats = false;
  size_t maxPeers = 4000;
  size_t maxPeersPerAddress = EnetFront::Options{}.maxPeersPerAddress;
  int maxRoomSize = RoomLimits{}.playerCap;
  double runFor = 0;
  std::string keyFile;
  // The released client's version; a new build's is added with --game-version.
  std::vector<std::string> gameVersions{"Tormivale_v4.0"};
  // Datagrams, not bytes, are what a UDP server pays for; handling traffic in ticks lets
  // the relays bound for one peer share a datagram. 10 ms keeps the added delay far
  // below a 20 Hz stream's period.
  double tickMs = 10;
  cli.add_option("--listen", listen, "address:port to listen on (port 0 picks a free one)");
  cli.add_option("--region", regionArgs, "a region served, as code name or name=number (repeatable)");
  cli.add_flag("--stats", stats, "answer load-measurement requests with CPU and memory figures");
  cli.add_option("--max-peers", maxPeers, "most simultaneous connections (at most 4031; ENet allows 4095 slots)");
  cli.add_option("--max-peers-per-address", maxPeersPerAddress, "most connections from one IP address")
      ->check(CLI::Range(1, 4095));
  cli.add_option("--max-room-size", maxRoomSize, "most players in one room")->check(CLI::Range(1, 255));
  cli.add_option("--tick-ms", tickMs, "milliseconds between network ticks (1 to 50)")->check(CLI::Range(1.0, 50.0));
  std::string metricsListen;
  cli.add_option("--metrics-listen", metricsListen, "address:port of the /metrics and /healthz page (off unless given)");
  cli.add_option("--run-for", runFor, "stop after this many seconds (0: until SIGINT/SIGTERM)");
  std::string backendUrl;
  cli.add_option("--server-key-file", keyFile,
                 "file of 64 hex characters both servers share: room tickets and match records are signed with it")
      ->required();
  cli.add_option("--backend-url", backendUrl, "the web backend that pays matches, e.g. http://127.0.0.1:8080");
  cli.add_option("--game-version", gameVersions, "a game version served (repeatable; others are refused)");
  zv::server::AddConfigFile(cli);
  if (int code = zv::server::ParseCommandLine(cli, argc, argv); code >= 0) return code;

  ServerConfig config;
  config.regions.clear();
  std::string err;
  if (regionArgs.empty()) regionArgs.push_back("eu");
  if (!ParseRegions(regionArgs, config.regions, err)) {
    std::fprintf(stderr, "zorvanes-realtime: %s\n", err.c_str());
    return 2;
  }
  if (stats) config.processStats = FillProcessStats;
  auto key = zv::tickets::ServerKey::LoadFile(keyFile, err);
  if (!key) {
    std::fprintf(stderr, "zorvanes-realtime: %s\n", err.c_str());
    return 2;
  }
  config.tickets = std::make_shared<zv::tickets::TicketSigner>(*key);
  config.gameVersions = gameVersions;
  // Without a backend, matches are played but never recorded, so the backend pays none.
  std::unique_ptr<MatchRecordPoster> records;
  if (!backendUrl.empty()) {
    auto channel = zv::server::MatchChannel::FromKeyFile(keyFile, &err);
    if (!channel) {
      std::fprintf(stderr, "zorvanes-realtime: %s\n", err.c_str());
      return 2;
    }
    records = std::make_unique<MatchRecordPoster>(backendUrl, std::move(*channel), MatchRecordPoster::Options{});
    config.rules.matchRecords = records.get();
    config.rules.matchKeyPrefix = zv::server::MatchChannel::NewNonce().substr(0, 12) + "-";
  }
  config.room.playerCap = maxRoomSize;

  EnetFront::Options opts;
  if (!SplitListen(listen, opts.host, opts.port)) {
    std::fprintf(stderr, "zorvanes-realtime: bad port in --listen %s\n", listen.c_str());
    return 2;
  }
  opts.maxPeers = std::min<size_t>(maxPeers, 4095 - EnetFront::kSpareSlots);
  opts.maxPeersPerAddress = maxPeersPerAddress;
  config.maxPeers = opts.maxPeers;

  // Signals are taken synchronously in the loop rather than by a handler.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigprocmask(SIG_BLOCK, &stopSignals, nullptr);

  EnetFront front;
  if (!front.Open(opts, err)) {
    std::fprintf(stderr, "zorvanes-realtime: %s\n", err.c_str());
    return 1;
  }
  MetricsEndpoint metrics;
  if (!metricsListen.empty()) {
    std::string host;
    uint16_t port = 0;
    if (!SplitListen(metricsListen, host, port)) {
      std::fprintf(stderr, "zorvanes-realtime: bad port in --metrics-listen %s\n", metricsListen.c_str());
      return 2;
    }
    if (!metrics.Open(host, port, err)) {
      std::fprintf(stderr, "zorvanes-realtime: %s\n", err.c_str());
      return 1;
    }
  }
  MonotonicClock clock;
  Server server(config, front, clock.Now());
  front.Attach(server);
  std::printf("listening %s:%u regions", opts.host.c_str(), unsigned(front.port()));
  for (auto& r : config.regions) std::printf(" %s=%d", r.code.c_str(), r.number);
  std::printf("\n");
  if (metrics.port()) std::printf("metrics on port %u\n", unsigned(metrics.port()));
  std::fflush(stdout);
  auto metricsPage = [&] { return RoomServerMetrics(server, front, ReadProcessFigures()); };

  const double tick = tickMs / 1000.0;
  double next = clock.Now();
  double lastSummary = next;
  timespec zero{0, 0};
  for (;;) {
    double now = clock.Now();
    front.Poll(now);
    server.Tick(now);
    front.Flush();
    metrics.Poll(now, metricsPage);
    if (sigtimedwait(&stopSignals, nullptr, &zero) > 0) break;
    if (runFor > 0 && server.ServerTime(now) >= runFor) break;
    if (stats && now - lastSummary >= 10.0) {
      lastSummary = now;
      PrintSummary(server, front);
    }
    next += tick;
    double wait = next - clock.Now();
    if (wait > 0) {
      timespec ts{time_t(wait), long((wait - double(time_t(wait))) * 1e9)};
      nanosleep(&ts, nullptr);
    } else {
      next = clock.Now();  // fell behind: do not try to catch up in a burst
    }
  }
  front.Shutdown(1.0);
  PrintSummary(server, front);
  return 0;
}
