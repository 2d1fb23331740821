// zorvanes-loadgen: joins N simulated clients into rooms through the lobby, has each
// write a state stream at the given rate and a few RPCs a second, and prints one line:
// clients, rooms, stream messages relayed per second, loss, latency p50/p99, server CPU
// and memory. Several processes may share one run (each fills its own rooms).
// --mode lobby drives the lobby's own traffic first: each client runs the quick search
// (timed visits of the room list), joins or creates a room, writes its lobby properties
// and pings, readies; each room's master fills the places left with cached bot joins
// every 5 to 7 s, publishes the room ping and bot count, closes the room, counts down
// and starts; then the measured match streams run (humans' and the master's bots').
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <enet/enet.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "connect_cookie_fetch.h"
#include "platform/net/wire/message_codec.h"
#include "tickets/room_ticket.h"

using namespace zv::wire;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Options {
  std::string server = "127.0.0.1:5055";
  int clients = 64;
  int roomSize = 8;
  double hz = 20;
  double seconds = 10;
  double rpcPerSecond = 2;
  double warmup = 3;
  double connectPerSecond = 1000;
  // The server bounds connections per address; each socket gets an address of its own.
  int clientsPerHost = 32;
  int sourceBase = 0;  // first socket binds 127.0.0.2 + this
  double setupTimeout = 60;
  std::string tag;
  std::string gameVersion = "zv-loadgen";
  // The bench's server key: the load generator signs its clients' tickets as the web
  // backend would at login (empty: Hellos without tickets, for servers that take none).
  std::string keyFile;
  std::string mode = "stream";  // or "lobby"
  int humansPerRoom = 0;         // lobby mode: humans a room takes (0: half of it)
};

// The lobby's timings, as the game has them.
constexpr double kSearchFirstWait = 1.0;
constexpr double kSearchStep = 0.5;
constexpr double kBotDelayLow = 5.0, kBotDelayHigh = 7.0;
constexpr double kBotReadyDelay = 5.0;
constexpr double kReadyAfter = 2.0;  // a scripted player readies two seconds in
constexpr double kPingEvery = 1.0;   // a changed ping is written about once a second
constexpr int kLobbyEventCode = 0, kAddAIEventCode = 3;

enum class State { Idle, Connecting, Lobby, Joining, InRoom, Failed };

// What one receiver saw of one sender's stream inside the measurement window.
struct PairStats {
  int32_t first = -1;
  int32_t last = -1;
  int64_t count = 0;
};

struct Client {
  int index = 0;
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  State state = State::Idle;
  std::string room;
  bool leader = false;
  int32_t actor = 0;
  int32_t viewId = 0;
  double nextStream = 0;
  double nextRpc = 0;
  int32_t seq = 0;
  std::unordered_map<int32_t, PairStats> seen;  // by sender actor
  // Lobby mode.
  std::unordered_map<std::string, RoomInfo> listed;  // the lobby's room list
  double nextAction = 0;   // search, ready, ping, bot or countdown step due
  double searchAt = 0;
  bool searched = false, ready = false, started = false, isMaster = false;
  int members = 0, bots = 0, countdown = -1;
  double lastJoin = 0, lastBot = 0, nextPing = 0, nextBot = 0;
};

struct Totals {
  int64_t received = 0;
  int64_t expected = 0;
  std::vector<float> latencyMs;
  Stats statsStart, statsEnd;
  int statsReplies = 0;
};

void Send(Client& c, const Message& m, Channel ch) {
  Bytes b = EncodeMessage(m);
  uint32_t flags = ch == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* p = enet_packet_create(b.data(), b.size(), flags);
  if (enet_peer_send(c.peer, uint8_t(ch), p) != 0) enet_packet_destroy(p);
}

class LoadGen {
 public:
  explicit LoadGen(Options o) : opt_(std::move(o)), rng_(std::random_device{}()) {}

  bool LoadKey() {
    if (opt_.keyFile.empty()) return true;
    std::string error;
    auto key = zv::tickets::ServerKey::LoadFile(opt_.keyFile, error);
    if (!key) {
      std::fprintf(stderr, "loadgen: %s\n", error.c_str());
      return false;
    }
    signer_ = std::make_unique<zv::tickets::TicketSigner>(*key);
    return true;
  }

  std::string TicketFor(const std::string& name) const {
    if (!signer_) return {};
    int64_t id = int64_t(std::hash<std::string>{}(name) & 0x7fffffffffffLL) + 1;
    int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                      .count();
    return signer_->Sign({id, name, -1, now + 600});
  }

  int Run() {
    if (enet_initialize() != 0) return Fail("enet_initialize failed");
    auto colon = opt_.server.rfind(':');
    if (colon == std::string::npos) return Fail("--server wants address:port");
    enet_address_set_host_ip(&server_, opt_.server.substr(0, colon).c_str());
    server_.port = uint16_t(std::stoi(opt_.server.substr(colon + 1)));
    if (opt_.tag.empty()) opt_.tag = std::to_string(getpid());

    int hostCount = (opt_.clients + opt_.clientsPerHost - 1) / opt_.clientsPerHost;
    for (int h = 0; h < hostCount; ++h) {
      ENetAddress source{};
      source.host = htonl(0x7F000002u + uint32_t(opt_.sourceBase + h));
      source.port = 0;
      ENetHost* host = enet_host_create(&source, opt_.clientsPerHost, kChannelCount, 0, 0);
      if (!host) return Fail("cannot bind an ENet client host to a loopback address");
      enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
      enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, 4 * 1024 * 1024);
      hosts_.push_back(host);
    }
    clients_.resize(opt_.clients);
    for (int i = 0; i < opt_.clients; ++i) {
      Client& c = clients_[i];
      c.index = i;
      c.host = hosts_[i / opt_.clientsPerHost];
      c.leader = i % opt_.roomSize == 0;
      c.room = "lg-" + opt_.tag + "-" + std::to_string(i / opt_.roomSize);
    }
    rooms_ = (opt_.clients + opt_.roomSize - 1) / opt_.roomSize;

    double start = Now();
    int connected = 0;
    // Set-up: connect at the ramp rate, then wait until every client is in its room.
    while (true) {
      double now = Now();
      int due = std::min<int>(opt_.clients, int((now - start) * opt_.connectPerSecond) + 1);
      for (; connected < due; ++connected) Connect(clients_[connected]);
      Pump(now, false);
      int inRoom = 0;
      for (auto& c : clients_) inRoom += c.state == State::InRoom && (!lobby() || c.started);
      if (lobby()) {
        for (auto& c : clients_) LobbyTick(c, now);
      }
      if (inRoom == opt_.clients) break;
      // The lobby's road takes its bot delays and countdown: a longer bound.
      if (now - start > opt_.setupTimeout * (lobby() ? 3 : 1)) {
        std::fprintf(stderr, "loadgen: only %d of %d clients reached their rooms\n", inRoom, opt_.clients);
        return 1;
      }
      Idle();
    }
    setupSeconds_ = Now() - start;
    // Send phases spread over one period, as independent clients' are.
    double period = 1.0 / opt_.hz;
    std::uniform_real_distribution<double> phase(0, period);
    double t0 = Now();
    for (auto& c : clients_) {
      c.nextStream = t0 + phase(rng_);
      c.nextRpc = t0 + phase(rng_) * opt_.hz / std::max(opt_.rpcPerSecond, 1e-9);
    }
    double measureFrom = t0 + opt_.warmup;
    double measureTo = measureFrom + opt_.seconds;
    bool statsAsked = false;
    while (true) {
      double now = Now();
      measuring_ = now >= measureFrom && now < measureTo;
      if (!statsAsked && now >= measureFrom) {
        statsAsked = true;
        Send(clients_[0], StatsRequest{}, Channel::Reliable);
      }
      for (auto& c : clients_) Tick(c, now, period);
      Pump(now, true);
      if (now >= measureTo + 0.5) break;  // late packets of the window still count
      Idle();
    }
    Send(clients_[0], StatsRequest{}, Channel::Reliable);
    double waitUntil = Now() + 2.0;
    while (totals_.statsReplies < 2 && Now() < waitUntil) {
      Pump(Now(), true);
      Idle();
    }
    Report();
    for (auto& c : clients_) enet_peer_disconnect_now(c.peer, 0);
    for (auto* h : hosts_) enet_host_flush(h), enet_host_destroy(h);
    enet_deinitialize();
    return 0;
  }

 private:
  int Fail(const std::string& why) {
    std::fprintf(stderr, "loadgen: %s\n", why.c_str());
    return 2;
  }

  void Idle() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

  bool lobby() const { return opt_.mode == "lobby"; }
  int humansPerRoom() const { return opt_.humansPerRoom > 0 ? opt_.humansPerRoom : std::max(1, opt_.roomSize / 2); }

  void SetProps(Client& c, int32_t actor, Map props) {
    Send(c, SetProperties{actor, std::move(props)}, Channel::Reliable);
    ++lobbyWrites_;
  }

  // The quick search: 1 s, then the kept rooms visited 0.5 s apart, then 0.5 s more.
  void Search(Client& c, double now) {
    std::vector<const RoomInfo*> kept;
    for (auto& [name, r] : c.listed) {
      if (!r.removed && r.isOpen && r.maxPlayers.value == opt_.roomSize) kept.push_back(&r);
    }
    std::string found;
    double wait = kSearchStep;
    for (const RoomInfo* r : kept) {
      wait += kSearchStep;
      auto pw = r->properties.find("Password");
      const std::string* text = pw != r->properties.end() ? pw->second.get<std::string>() : nullptr;
      auto ai = r->properties.find("AICount");
      const int32_t* bots = ai != r->properties.end() ? ai->second.get<int32_t>() : nullptr;
      // Places still free for a human: the load keeps its share of bots in every room.
      if (text && text->empty() && r->playerCount < humansPerRoom() && r->playerCount + (bots ? *bots : 0) < opt_.roomSize) {
        found = r->name;
        wait += kSearchStep;
        break;
      }
    }
    c.searched = true;
    c.searchAt = now + wait + kSearchStep;
    c.room = found;
  }

  void LobbyTick(Client& c, double now) {
    if (c.state == State::Lobby && c.searchAt > 0 && now >= c.searchAt) {
      if (!c.searched) {
        Search(c, now);
        return;
      }
      c.searchAt = 0;
      c.state = State::Joining;
      if (!c.room.empty()) {
        Send(c, JoinRoom{c.room, {}}, Channel::Reliable);
      } else {
        c.room = "lg-" + opt_.tag + "-" + std::to_string(c.index);
        RoomOptions o;
        o.maxPlayers = Byte{uint8_t(opt_.roomSize)};
        o.publishUserId = true;
        o.cleanupCacheOnLeave = false;
        o.lobbyProperties = {"RoomPing", "Password", "Status", "AICount"};
        o.customProperties = {{"Password", Value("")}, {"Status", Value("Matching")}, {"RoomPing", Value(0)}};
        Send(c, CreateRoom{c.room, o, {}}, Channel::Reliable);
        ++roomsCreated_;
      }
      return;
    }
    if (c.state != State::InRoom || c.started) return;
    if (!c.ready && now - c.lastJoin >= kReadyAfter) {
      c.ready = true;
      SetProps(c, c.actor, {{"ReadyStatus", Value(true)}});
    }
    if (now >= c.nextPing) {
      c.nextPing = now + kPingEvery;
      SetProps(c, c.actor, {{"PlayerPing", Value(int32_t(15 + c.index % 7))}});
      if (c.isMaster) SetProps(c, 0, {{"RoomPing", Value(int32_t(18))}, {"AICount", Value(int32_t(c.bots))}});
    }
    if (!c.isMaster) return;
    if (c.countdown < 0 && c.members + c.bots < opt_.roomSize && now >= c.nextBot) {
      std::uniform_real_distribution<double> delay(kBotDelayLow, kBotDelayHigh);
      c.nextBot = now + delay(rng_);
      Array bot{Value("Bot" + std::to_string(c.bots)), Value(int32_t(5)), Value(int32_t(10)), Value(int32_t(2)),
                Value(int32_t(0)), Value("7-2"), Value("14-1")};
      Send(c, RaiseEvent{Byte{kAddAIEventCode}, Value(std::move(bot)), int32_t(ReceiverGroup::All),
                         int32_t(EventCaching::AddToRoomCacheGlobal)},
           Channel::Reliable);
      ++c.bots;
      ++botsAdded_;
      c.lastBot = now;
      SetProps(c, 0, {{"AICount", Value(int32_t(c.bots))}});
      // Full with its bots: closed, so no search sends a human it has no place for.
      if (c.members + c.bots >= opt_.roomSize) Send(c, SetRoomFlags{false, true}, Channel::Reliable);
    }
    // Full, everyone ready and the last bot's mark shown: close, count down, start.
    const bool full = c.members + c.bots >= opt_.roomSize;
    if (c.countdown < 0 && full && now - c.lastJoin >= kReadyAfter + 0.5 && now - c.lastBot >= kBotReadyDelay) {
      c.countdown = 0;
      c.nextAction = now;
      Send(c, SetRoomFlags{false, false}, Channel::Reliable);
    }
    if (c.countdown >= 0 && c.countdown <= 5 && now >= c.nextAction) {
      const std::string text = c.countdown < 5 ? std::to_string(5 - c.countdown) : "Lets Play...!!!";
      Send(c, RaiseEvent{Byte{kLobbyEventCode}, Value(Array{Value("<color=#00FF00>" + text + "</color>")}),
                         int32_t(ReceiverGroup::All), int32_t(EventCaching::None)},
           Channel::Reliable);
      ++c.countdown;
      c.nextAction = now + 1.0;
    }
  }

  // A member loads the match on the master's last line: its character, and the master's bots.
  void StartMatch(Client& c) {
    if (c.started) return;
    c.started = true;
    ObjectInfo o;
    o.viewId = c.viewId;
    o.templateName = "Player";
    Send(c, Instantiate{o}, Channel::Reliable);
    if (!c.isMaster) return;
    for (int b = 0; b < c.bots; ++b) {
      ObjectInfo bot;
      bot.viewId = c.viewId + 1 + b;
      bot.templateName = "AI";
      Send(c, Instantiate{bot}, Channel::Reliable);
    }
  }

  void Connect(Client& c) {
    // One cookie serves every client of a socket's address while its window lasts.
    auto& [cookie, at] = cookies_[c.host];
    if (cookie == 0 || Now() - at > 5.0) {
      cookie = zv::bench::FetchConnectCookie(c.host->address.host, server_);
      at = Now();
    }
    c.peer = enet_host_connect(c.host, &server_, kChannelCount, cookie);
    c.peer->data = &c;
    c.state = State::Connecting;
  }

  void Tick(Client& c, double now, double period) {
    if (c.state != State::InRoom) return;
    if (now >= c.nextStream) {
      c.nextStream += period;
      if (c.nextStream < now) c.nextStream = now + period;  // fell behind: do not burst
      StreamRecord r;
      r.viewId = c.viewId;
      float t = float(c.seq) * 0.05f;
      // A character's record (position, rotation, velocity, spin) plus what the
      // measurement needs: the send time and a sequence number.
      r.values = {Value(Vec3(std::sin(t), 1.f, std::cos(t))), Value(Quat(1, 0, 0, 0)), Value(Vec3(1, 0, 0)),
                  Value(Vec3(0, 0.5f, 0)), Value(now), Value(c.seq++)};
      std::vector<StreamRecord> records{r};
      // The master writes its bots' records in the same message; they carry no
      // measurement fields, so only the humans' streams are timed.
      for (int b = 0; lobby() && c.isMaster && b < c.bots; ++b) {
        StreamRecord br;
        br.viewId = c.viewId + 1 + b;
        br.values = {Value(Vec3(std::cos(t), 1.f, std::sin(t))), Value(Quat(1, 0, 0, 0)), Value(Vec3(0, 0, 1)),
                     Value(Vec3(0, 0, 0))};
        records.push_back(std::move(br));
      }
      Send(c, Stream{std::move(records)}, Channel::Stream);
    }
    if (opt_.rpcPerSecond > 0 && now >= c.nextRpc) {
      c.nextRpc += 1.0 / opt_.rpcPerSecond;
      Send(c, Rpc{c.viewId, "SpeedRPC", {Value(2.5f)}, int32_t(RpcTarget::All)}, Channel::Reliable);
    }
  }

  void Pump(double now, bool streaming) {
    for (auto* host : hosts_) {
      ENetEvent ev;
      int r = enet_host_service(host, &ev, 0);
      while (r > 0) {
        Handle(ev, now);
        r = enet_host_check_events(host, &ev);
      }
      enet_host_flush(host);
    }
  }

  void Handle(ENetEvent& ev, double now) {
    Client& c = *static_cast<Client*>(ev.peer->data);
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
      {
        std::string name = "lg" + opt_.tag + "-" + std::to_string(c.index);
        Send(c, Hello{kProtocolVersion, opt_.gameVersion, name, name, -1, TicketFor(name)}, Channel::Reliable);
      }
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        if (c.state != State::Failed) std::fprintf(stderr, "loadgen: client %d disconnected\n", c.index);
        c.state = State::Failed;
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        DecodeLimits limits;
        limits.maxBytes = 1 << 22;
        auto m = DecodeMessage({ev.packet->data, ev.packet->dataLength}, limits);
        enet_packet_destroy(ev.packet);
        if (m) OnMessage(c, *m.value, now);
        break;
      }
      default: break;
    }
  }

  void OnMessage(Client& c, Message& m, double now) {
    if (lobby()) OnLobbyMessage(c, m, now);
    if (auto* w = std::get_if<Welcome>(&m)) {
      (void)w;
      c.state = State::Lobby;
      if (lobby()) {
        c.searchAt = now + kSearchFirstWait;
      } else if (c.leader) {
        RoomOptions o;
        o.maxPlayers = Byte{uint8_t(opt_.roomSize)};
        o.cleanupCacheOnLeave = false;
        o.lobbyProperties = {"RoomPing", "Password", "Status", "AICount"};
        o.customProperties = {{"Password", Value("")}, {"Status", Value("Matching")}, {"RoomPing", Value(0)}};
        Send(c, CreateRoom{c.room, o, {}}, Channel::Reliable);
        c.state = State::Joining;
      }
    } else if (auto* list = std::get_if<RoomList>(&m)) {
      if (c.state != State::Lobby || lobby()) return;
      for (auto& r : list->rooms) {
        if (r.name == c.room && !r.removed && r.isOpen && r.playerCount < opt_.roomSize) {
          Send(c, JoinRoom{c.room, {}}, Channel::Reliable);
          c.state = State::Joining;
          break;
        }
      }
    } else if (auto* j = std::get_if<JoinedRoom>(&m)) {
      c.actor = j->actor;
      c.viewId = j->actor * kViewIdsPerActor + 1;
      c.state = State::InRoom;
      if (!lobby()) {
        ObjectInfo o;
        o.viewId = c.viewId;
        o.templateName = "Player";
        Send(c, Instantiate{o}, Channel::Reliable);
      }
    } else if (std::get_if<OpFailed>(&m)) {
      c.state = State::Lobby;  // lost a race for the room; the next list update retries
      if (lobby()) {
        c.searched = false;
        c.searchAt = now + kSearchFirstWait;
      }
    } else if (auto* s = std::get_if<StreamRelay>(&m)) {
      for (auto& r : s->records) {
        if (r.values.size() < 6) continue;
        auto* sent = r.values[4].get<double>();
        auto* seq = r.values[5].get<int32_t>();
        if (!sent || !seq || !measuring_) continue;
        auto& p = c.seen[s->sender];
        if (p.first < 0) p.first = *seq;
        p.last = std::max(p.last, *seq);
        ++p.count;
        totals_.latencyMs.push_back(float((now - *sent) * 1000.0));
      }
    } else if (auto* st = std::get_if<Stats>(&m)) {
      (totals_.statsReplies == 0 ? totals_.statsStart : totals_.statsEnd) = *st;
      ++totals_.statsReplies;
    }
  }

  void OnLobbyMessage(Client& c, Message& m, double now) {
    if (auto* list = std::get_if<RoomList>(&m)) {
      for (auto& r : list->rooms) {
        if (r.removed) {
          c.listed.erase(r.name);
        } else {
          c.listed[r.name] = r;
        }
      }
    } else if (auto* j = std::get_if<JoinedRoom>(&m)) {
      c.isMaster = j->master == j->actor;
      c.members = int(j->players.size());
      c.lastJoin = now;
      c.nextPing = now;
      std::uniform_real_distribution<double> delay(kBotDelayLow, kBotDelayHigh);
      c.nextBot = now + delay(rng_);
      SetProps(c, j->actor, {{"ReadyStatus", Value(false)}, {"PlayerRank", Value(int32_t(3))},
                             {"PlayerSkinIndex", Value(int32_t(c.index % 12))}, {"CharLevel", Value(int32_t(4))},
                             {"Perks", Value("3-2,14-1")}, {"team", Value(Byte{1})}});
    } else if (std::get_if<PlayerJoined>(&m)) {
      ++c.members;
      c.lastJoin = now;
      if (c.isMaster) c.nextBot = std::max(c.nextBot, now + kBotDelayLow);  // a join re-arms the bot delay
    } else if (std::get_if<PlayerLeft>(&m)) {
      --c.members;
    } else if (auto* mc = std::get_if<MasterChanged>(&m)) {
      c.isMaster = mc->actor == c.actor;
    } else if (auto* e = std::get_if<Event>(&m)) {
      if (e->code.value == kAddAIEventCode && !c.isMaster) ++c.bots;
      const Array* a = e->content.get<Array>();
      const std::string* line = a && !a->empty() ? (*a)[0].get<std::string>() : nullptr;
      if (e->code.value == kLobbyEventCode && line && line->find("Lets Play") != std::string::npos) StartMatch(c);
    }
  }

  void Report() {
    int64_t received = 0, expected = 0;
    for (auto& c : clients_) {
      for (auto& [sender, p] : c.seen) {
        received += p.count;
        expected += p.last - p.first + 1;
      }
    }
    double loss = expected > 0 ? 100.0 * double(expected - received) / double(expected) : 100.0;
    auto& lat = totals_.latencyMs;
    auto pct = [&](double q) -> double {
      if (lat.empty()) return 0;
      size_t k = std::min(lat.size() - 1, size_t(q * double(lat.size())));
      std::nth_element(lat.begin(), lat.begin() + k, lat.end());
      return lat[k];
    };
    double p50 = pct(0.50), p99 = pct(0.99);
    double cpu = -1, mem = -1;
    if (totals_.statsReplies >= 2) {
      double wall = totals_.statsEnd.wallSeconds - totals_.statsStart.wallSeconds;
      if (wall > 0) cpu = 100.0 * (totals_.statsEnd.cpuSeconds - totals_.statsStart.cpuSeconds) / wall;
      mem = totals_.statsEnd.rssBytes / (1024.0 * 1024.0);
    }
    if (lobby()) {
      std::printf("mode=lobby rooms_created=%d bots=%d lobby_writes=%lld setup_s=%.1f ", roomsCreated_, botsAdded_,
                  static_cast<long long>(lobbyWrites_), setupSeconds_);
    }
    std::printf(
        "clients=%d rooms=%d relayed_per_s=%.0f loss=%.3f%% p50_ms=%.2f p99_ms=%.2f server_cpu=%.1f%% "
        "server_mem_mb=%.1f server_rooms=%d server_peers=%d\n",
        opt_.clients, lobby() ? roomsCreated_ : rooms_, double(received) / opt_.seconds, loss, p50, p99, cpu, mem,
        totals_.statsEnd.rooms, totals_.statsEnd.peers);
    std::fflush(stdout);
  }

  Options opt_;
  std::unique_ptr<zv::tickets::TicketSigner> signer_;
  std::unordered_map<ENetHost*, std::pair<uint32_t, double>> cookies_;
  std::mt19937 rng_;
  ENetAddress server_{};
  std::vector<ENetHost*> hosts_;
  std::vector<Client> clients_;
  int rooms_ = 0;
  bool measuring_ = false;
  Totals totals_;
  int roomsCreated_ = 0, botsAdded_ = 0;
  int64_t lobbyWrites_ = 0;
  double setupSeconds_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  CLI::App cli{"Load generator for zorvanes-realtime"};
  cli.add_option("--server", o.server, "address:port of the room server")->required();
  cli.add_option("--clients", o.clients, "simulated clients in this process");
  cli.add_option("--room-size", o.roomSize, "players per room");
  cli.add_option("--hz", o.hz, "state stream writes per second per client");
  cli.add_option("--seconds", o.seconds, "length of the measured window");
  cli.add_option("--rpc-rate", o.rpcPerSecond, "RPCs per second per client");
  cli.add_option("--warmup", o.warmup, "seconds of streaming before measuring");
  cli.add_option("--connect-rate", o.connectPerSecond, "new connections per second while setting up");
  cli.add_option("--clients-per-socket", o.clientsPerHost, "simulated clients sharing one UDP socket and address");
  cli.add_option("--source-base", o.sourceBase, "sockets bind 127.0.0.2 + base, + base + 1, ... (unique per process)");
  cli.add_option("--tag", o.tag, "room name prefix, unique per process (default: the pid)");
  cli.add_option("--game-version", o.gameVersion, "game version string the clients connect with");
  cli.add_option("--mode", o.mode, "stream: rooms made at once, streams only; lobby: the lobby's road first")
      ->check(CLI::IsMember({"stream", "lobby"}));
  cli.add_option("--humans-per-room", o.humansPerRoom, "lobby mode: humans per room, bots fill the rest");
  cli.add_option("--server-key-file", o.keyFile, "the bench's server key: each client gets a signed room ticket");
  CLI11_PARSE(cli, argc, argv);
  if (o.clients <= 0 || o.roomSize <= 0 || o.hz <= 0 || o.seconds <= 0) {
    std::fprintf(stderr, "loadgen: clients, room size, hz and seconds must be positive\n");
    return 2;
  }
  LoadGen gen(o);
  if (!gen.LoadKey()) return 2;
  return gen.Run();
}
