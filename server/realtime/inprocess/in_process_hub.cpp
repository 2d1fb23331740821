#include "realtime/inprocess/in_process_hub.h"

#include <algorithm>
#include <chrono>

#include "platform/net/wire/message_codec.h"

namespace zv::realtime {

namespace {

class InProcessTransport : public net::Transport {
 public:
  InProcessTransport(InProcessHub& hub, std::shared_ptr<InProcessHub::Link> link)
      : hub_(hub), link_(std::move(link)) {}
  // hub_ is a plain reference, so the hub must outlive its transports. The shared Link stays valid
  // here even after Pump has erased it from the map.
  ~InProcessTransport() override { hub_.Close(*link_); }

  bool Connect(std::string&) override { return true; }
  void Disconnect() override { hub_.Close(*link_); }
  void Send(wire::Channel ch, std::span<const uint8_t> bytes) override {
    if (link_->closedByClient || link_->closedByServer) return;
    if (!link_->helloSeen) {
      wire::Bytes signedIn = hub_.SignIn(*link_, bytes);
      hub_.Enqueue(*link_, true, ch, signedIn);
      return;
    }
    hub_.Enqueue(*link_, true, ch, bytes);
  }
  void Flush() override { hub_.Pump(); }
  void Poll(std::vector<net::TransportEvent>& out) override {
    hub_.Pump();
    auto& link = *link_;
    if (!link.clientSeesConnected && !link.closedByClient && !link.connectPending) {
      link.clientSeesConnected = true;
      out.push_back({net::TransportEvent::Kind::Connected});
    }
    while (!link.down && !link.toClient.empty() && link.toClient.front().due <= hub_.now() + 1e-12) {
      auto& d = link.toClient.front();
      // Sequenced stream: a datagram overtaken by a newer one is dropped.
      bool stale = d.channel == wire::Channel::Stream && d.seq < link.lastStreamToClient;
      if (d.channel == wire::Channel::Stream && !stale) link.lastStreamToClient = d.seq;
      link.toClientBytes -= d.bytes.size();
      if (!stale) {
        net::TransportEvent e{net::TransportEvent::Kind::Received};
        e.channel = d.channel;
        e.bytes = std::move(d.bytes);
        out.push_back(std::move(e));
      }
      link.toClient.pop_front();
    }
    bool closed = link.closedByServer || link.closedByClient;
    if (closed && (link.toClient.empty() || link.reason == wire::DisconnectReason::TimedOut) && !reportedClose_) {
      reportedClose_ = true;
      net::TransportEvent e{net::TransportEvent::Kind::Disconnected};
      e.code = link.closedByServer ? link.reason : wire::DisconnectReason::Local;
      e.reason = link.closedByServer ? "closed by the server" : "disconnected";
      out.push_back(std::move(e));
    }
  }

 private:
  InProcessHub& hub_;
  std::shared_ptr<InProcessHub::Link> link_;
  bool reportedClose_ = false;
};

}  // namespace

namespace {
// The hub stands in for the login as well: its clients get tickets under a key of its own.
ServerConfig WithSignIn(ServerConfig config) {
  if (!config.tickets) config.tickets = std::make_shared<tickets::TicketSigner>(tickets::ServerKey::Random());
  if (config.gameVersions.empty()) config.anyGameVersion = true;
  return config;
}
}  // namespace

InProcessHub::InProcessHub(ServerConfig config)
    : config_(WithSignIn(std::move(config))), server_(config_, *this, 0.0) {}

std::string InProcessHub::Ticket(const std::string& userName, double validFor) {
  auto [it, fresh] = accounts_.try_emplace(userName, int64_t(accounts_.size()) + 1);
  tickets::RoomTicket t{it->second, userName, -1, config_.unixNow ? config_.unixNow() + int64_t(validFor) : 0};
  if (!config_.unixNow) {
    t.expiresAt = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                      .count() +
                  int64_t(validFor);
  }
  return config_.tickets->Sign(t);
}

wire::Bytes InProcessHub::SignIn(Link& link, std::span<const uint8_t> bytes) {
  wire::Bytes out(bytes.begin(), bytes.end());
  wire::DecodeLimits limits;
  auto decoded = wire::DecodeMessage(bytes, limits);
  if (!decoded) return out;
  auto* hello = std::get_if<wire::Hello>(&*decoded.value);
  if (!hello) return out;
  link.helloSeen = true;
  if (!hello->ticket.empty() || hello->userId.empty()) return out;
  hello->ticket = Ticket(hello->userId);
  return wire::EncodeMessage(*hello);
}

InProcessHub::~InProcessHub() = default;

std::unique_ptr<net::Transport> InProcessHub::CreateTransport(const LinkOptions& options) {
  auto link = std::make_shared<Link>();
  link->id = nextPeer_++;
  link->options = options;
  if (link->options.origin == 0) link->options.origin = link->id;
  // Each link draws from its own repeatable sequence: with seed 1, peers 1 and 2 are seeded with 2
  // and 3.
  link->rng.seed(options.seed + link->id);
  links_[link->id] = link;
  return std::make_unique<InProcessTransport>(*this, link);
}

net::TransportFactory InProcessHub::Factory(const LinkOptions& options) {
  return [this, options](const net::NetSettings&) { return CreateTransport(options); };
}

void InProcessHub::Advance(double dt) {
  now_ += dt;
  Pump();
}

void InProcessHub::SetLinkDown(PeerId peer, bool down) {
  auto it = links_.find(peer);
  // Cutting a link that is already down keeps the first downSince, so the time-out does not start
  // over.
  if (it == links_.end() || it->second->down == down) return;
  it->second->down = down;
  it->second->downSince = now_;
}

void InProcessHub::Enqueue(Link& link, bool toServer, Channel ch, std::span<const uint8_t> bytes) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto& o = link.options;
  auto transit = [&] { return o.delay + (o.jitter > 0 ? unit(link.rng) * o.jitter : 0.0); };
  double due = now_ + transit();
  if (ch == Channel::Stream) {
    if (link.down || (o.loss > 0 && unit(link.rng) < o.loss)) return;
  } else {
    // Each lost attempt costs a retransmission time (a round trip and a margin), then
    // the next attempt's own trip.
    const double rto = 2 * (o.delay + o.jitter) + 0.03;
    // The cap of 64 ends the loop even when loss is 1. With delay 0.05 and jitter 0.01, rto is
    // 0.15, so two losses add 0.3 s.
    for (int attempt = 0; o.loss > 0 && attempt < 64 && unit(link.rng) < o.loss; ++attempt) due += rto;
    // If one message is due at 0.35 after losses, a later one due at 0.10 is held back to 0.35 and
    // queued behind it.
    double& lastReliable = toServer ? link.lastReliableToServer : link.lastReliableToClient;
    due = std::max(due, lastReliable);  // reliable datagrams keep their order
    lastReliable = due;
  }
  auto& q = toServer ? link.toServer : link.toClient;
  if (!toServer) link.toClientBytes += bytes.size();
  // Numbers start at 1, above the initial lastStream values of 0, so the first stream datagram is
  // not taken as stale. Both directions share the counter; only the order matters.
  Datagram d{due, ch, ++link.nextSeq, wire::Bytes(bytes.begin(), bytes.end())};
  // Kept sorted by due time; equal times keep the order sent.
  auto at = std::upper_bound(q.begin(), q.end(), due, [](double t, const Datagram& x) { return t < x.due; });
  q.insert(at, std::move(d));
}

void InProcessHub::Pump() {
  if (pumping_) return;  // the server's replies land in queues; no re-entry
  pumping_ = true;
  std::vector<PeerId> ids;
  for (auto& [id, l] : links_) ids.push_back(id);
  // The ids are copied because the loop erases links, and sorted because the map's order is
  // unspecified and runs should repeat.
  std::sort(ids.begin(), ids.end());
  for (PeerId id : ids) {
    auto it = links_.find(id);
    if (it == links_.end()) continue;
    auto link = it->second;
    if (link->down && !link->closedByServer && now_ - link->downSince >= link->options.timeout) {
      // Neither side heard the other for the time-out: both give the link up.
      link->closedByServer = true;
      link->reason = DisconnectReason::TimedOut;
    }
    if (link->connectPending && !link->closedByClient) {
      link->connectPending = false;
      server_.OnConnect(id, now_, link->options.origin);
    }
    while (!link->down && !link->toServer.empty() && link->toServer.front().due <= now_ + 1e-12) {
      Datagram d = std::move(link->toServer.front());
      link->toServer.pop_front();
      bool stale = d.channel == Channel::Stream && d.seq < link->lastStreamToServer;
      if (d.channel == Channel::Stream && !stale) link->lastStreamToServer = d.seq;
      if (!stale && !link->closedByServer) server_.OnReceive(id, d.channel, d.bytes, now_);
    }
    if ((link->closedByClient || link->closedByServer) && !link->serverToldOfClose) {
      link->serverToldOfClose = true;
      server_.OnDisconnect(id, now_);
    }
    // Only the client's close removes the link; one closed by the server stays in the map until
    // its transport closes too.
    if (link->closedByClient) links_.erase(id);
  }
  server_.Tick(now_);
  pumping_ = false;
}

void InProcessHub::Close(Link& link) {
  link.closedByClient = true;
  link.toServer.clear();
}

bool InProcessHub::Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxMessageBytes) return false;
  auto it = links_.find(to);
  // A vanished or closed peer counts as success; false is kept for messages over the size limit.
  if (it == links_.end() || it->second->closedByClient || it->second->closedByServer) return true;
  Enqueue(*it->second, false, ch, bytes);
  return true;
}

bool InProcessHub::Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) {
  if (bytes.size() > kMaxMessageBytes) return false;
  for (PeerId p : to) Send(p, ch, bytes);
  return true;
}

size_t InProcessHub::Backlog(PeerId peer) const {
  auto it = links_.find(peer);
  return it == links_.end() ? 0 : it->second->toClientBytes;
}

void InProcessHub::Disconnect(PeerId peer, DisconnectReason reason) {
  auto it = links_.find(peer);
  if (it == links_.end() || it->second->closedByServer) return;
  // The server hears of it at the next pump, as from the transport.
  it->second->closedByServer = true;
  it->second->reason = reason;
}

}  // namespace zv::realtime
