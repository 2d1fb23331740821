#pragma once
#include <map>
#include <vector>

#include "platform/net/wire/message_codec.h"
#include "realtime/core/outbox.h"
#include "realtime/core/server.h"
#include "tickets/room_ticket.h"

namespace zv::realtime::testing {

// Records, per peer, every message the server sent, decoded.
class FakeOutbox : public Outbox {
 public:
  bool Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) override {
    if (bytes.size() > maxMessage) return false;
    Deliver(to, ch, bytes);
    return true;
  }
  bool Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) override {
    // The size check comes before the loop, so a message too large reaches none of the peers.
    if (bytes.size() > maxMessage) return false;
    for (PeerId p : to) Deliver(p, ch, bytes);
    return true;
  }
  // A peer that reads nothing: what it was sent stays counted against it until Read.
  size_t Backlog(PeerId p) const override {
    auto it = unread.find(p);
    return it == unread.end() ? 0 : it->second;
  }
  void Disconnect(PeerId peer, zv::wire::DisconnectReason reason) override {
    disconnected.push_back(peer);
    reasons[peer] = reason;
  }
  void StopReading(PeerId p) { unread[p] = 0; }
  void Read(PeerId p) { unread.erase(p); }

  std::vector<wire::Message>& Of(PeerId p) { return inbox[p]; }
  template <class M>
  std::vector<M> All(PeerId p) {
    std::vector<M> out;
    for (auto& m : inbox[p]) {
      if (auto* x = std::get_if<M>(&m)) out.push_back(*x);
    }
    return out;
  }
  void Clear() { inbox.clear(); }

  std::map<PeerId, std::vector<wire::Message>> inbox;
  std::map<PeerId, std::vector<wire::Channel>> channels;
  std::vector<PeerId> disconnected;
  std::map<PeerId, zv::wire::DisconnectReason> reasons;
  // The key itself marks a peer as not reading: a test may set the value to 0 to empty the backlog
  // and the next bytes still count, while erasing the key ends the counting.
  std::map<PeerId, size_t> unread;  // bytes sent to peers that stopped reading
  size_t maxMessage = 1024 * 1024;

 private:
  void Deliver(PeerId to, Channel ch, std::span<const uint8_t> bytes) {
    if (auto u = unread.find(to); u != unread.end()) u->second += bytes.size();
    wire::DecodeLimits limits;
    // 16 MiB, well above the 1 MiB of maxMessage, so the size check in Send and Multicast decides
    // and not the decoder.
    limits.maxBytes = 1 << 24;
    auto r = wire::DecodeMessage(bytes, limits);
    if (r.ok()) {
      inbox[to].push_back(std::move(*r.value));
      channels[to].push_back(ch);
    }
  }
};

// The tests' signing key and clock: tickets are made as the web backend makes them.
inline constexpr int64_t kTestUnixNow = 1'800'000'000;
inline std::shared_ptr<const tickets::TicketSigner> TestSigner() {
  std::string error;
  static const auto signer = std::make_shared<const tickets::TicketSigner>(
      *tickets::ServerKey::FromHex(std::string(64, '7'), error));
  return signer;
}

// A server core with a hand-driven clock and helpers that speak for peers.
struct ServerFixture {
  FakeOutbox out;
  double now = 100.0;
  int64_t unixNow = kTestUnixNow;
  Server server;
  explicit ServerFixture(ServerConfig config = Config()) : server(WithClock(std::move(config)), out, now) {}

  static ServerConfig Config() {
    ServerConfig c;
    c.regions = {{"eu", 0}, {"us", 1}};
    c.tickets = TestSigner();
    c.gameVersions = {"Tormivale_v4.0", "Tormivale_v4.1", "v"};
    return c;
  }
  ServerConfig WithClock(ServerConfig c) {
    c.unixNow = [this] { return unixNow; };
    return c;
  }
  // One account per name, as the backend keeps them.
  int64_t AccountOf(const std::string& user) {
    auto [it, fresh] = accounts.try_emplace(user, int64_t(accounts.size()) + 1);
    return it->second;
  }
  std::string Ticket(const std::string& user, int64_t validFor = 300) {
    return TestSigner()->Sign({AccountOf(user), user, -1, unixNow + validFor});
  }
  std::map<std::string, int64_t> accounts;

  void Send(PeerId p, const wire::Message& m, Channel ch = Channel::Reliable) {
    auto b = wire::EncodeMessage(m);
    server.OnReceive(p, ch, b, now);
  }
  // Each peer its own address unless `origin` names a shared one.
  void Connect(PeerId p, const std::string& user, const std::string& version = "Tormivale_v4.0", int32_t region = 0,
               uint32_t origin = 0) {
    server.OnConnect(p, now, origin ? origin : p);
    Send(p, wire::Hello{wire::kProtocolVersion, version, user, user, region, Ticket(user)});
  }
  void Create(PeerId p, const std::string& room, wire::RoomOptions opts = DefaultOptions()) {
    Send(p, wire::CreateRoom{room, std::move(opts), {}});
  }
  void Join(PeerId p, const std::string& room) { Send(p, wire::JoinRoom{room, {}}); }
  void Advance(double dt) {
    now += dt;
    server.Tick(now);
  }
  static wire::RoomOptions DefaultOptions() {
    wire::RoomOptions o;
    o.maxPlayers = wire::Byte{8};
    o.cleanupCacheOnLeave = false;
    o.publishUserId = true;
    o.lobbyProperties = {"RoomPing", "Password", "Status", "AICount"};
    o.customProperties = {{"Password", wire::Value("")}, {"Status", wire::Value("Matching")},
                          {"RoomPing", wire::Value(0)}, {"Weather", wire::Value("Night")}};
    return o;
  }
};

}  // namespace zv::realtime::testing
