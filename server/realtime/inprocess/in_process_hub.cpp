#include "realtime/inprocess/in_process_hub.h"

#include <algorithm>

namespace zv::realtime {

namespace {

class InProcessTransport : public net::Transport {
 public:
  InProcessTransport(InProcessHub& hub, std::shared_ptr<InProcessHub::Link> link)
      : hub_(hub), link_(std::move(link)) {}
  ~InProcessTransport() override { hub_.Close(*link_); }

  bool Connect(std::string&) override { return true; }
  void Disconnect() override { hub_.Close(*link_); }
  void Send(wire::Channel ch, std::span<const uint8_t> bytes) override {
    if (link_->closedByClient || link_->closedByServer) return;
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
    while (!link.toClient.empty() && link.toClient.front().due <= hub_.now() + 1e-12) {
      auto& d = link.toClient.front();
      // Sequenced stream: a datagram overtaken by a newer one is dropped.
      bool stale = d.channel == wire::Channel::Stream && d.seq < link.lastStreamToClient;
      if (d.channel == wire::Channel::Stream && !stale) link.lastStreamToClient = d.seq;
      if (!stale) {
        net::TransportEvent e{net::TransportEvent::Kind::Received};
        e.channel = d.channel;
        e.bytes = std::move(d.bytes);
        out.push_back(std::move(e));
      }
      link.toClient.pop_front();
    }
    if ((link.closedByServer || link.closedByClient) && link.toClient.empty() && !reportedClose_) {
      reportedClose_ = true;
      net::TransportEvent e{net::TransportEvent::Kind::Disconnected};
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

InProcessHub::InProcessHub(ServerConfig config) : config_(config), server_(std::move(config), *this, 0.0) {}

InProcessHub::~InProcessHub() = default;

std::unique_ptr<net::Transport> InProcessHub::CreateTransport(const LinkOptions& options) {
  auto link = std::make_shared<Link>();
  link->id = nextPeer_++;
  link->options = options;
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

void InProcessHub::Enqueue(Link& link, bool toServer, Channel ch, std::span<const uint8_t> bytes) {
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (ch == Channel::Stream && link.options.loss > 0 && unit(link.rng) < link.options.loss) return;
  double due = now_ + link.options.delay + (link.options.jitter > 0 ? unit(link.rng) * link.options.jitter : 0.0);
  double& lastReliable = toServer ? link.lastReliableToServer : link.lastReliableToClient;
  if (ch == Channel::Reliable) {
    due = std::max(due, lastReliable);  // reliable datagrams keep their order
    lastReliable = due;
  }
  auto& q = toServer ? link.toServer : link.toClient;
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
  std::sort(ids.begin(), ids.end());
  for (PeerId id : ids) {
    auto it = links_.find(id);
    if (it == links_.end()) continue;
    auto link = it->second;
    if (link->connectPending && !link->closedByClient) {
      link->connectPending = false;
      server_.OnConnect(id, now_);
    }
    while (!link->toServer.empty() && link->toServer.front().due <= now_ + 1e-12) {
      Datagram d = std::move(link->toServer.front());
      link->toServer.pop_front();
      bool stale = d.channel == Channel::Stream && d.seq < link->lastStreamToServer;
      if (d.channel == Channel::Stream && !stale) link->lastStreamToServer = d.seq;
      if (!stale) server_.OnReceive(id, d.channel, d.bytes, now_);
    }
    if (link->closedByClient) {
      server_.OnDisconnect(id, now_);
      links_.erase(id);
    }
  }
  server_.Tick(now_);
  pumping_ = false;
}

void InProcessHub::Close(Link& link) {
  link.closedByClient = true;
  link.toServer.clear();
}

void InProcessHub::Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) {
  auto it = links_.find(to);
  if (it == links_.end() || it->second->closedByClient) return;
  Enqueue(*it->second, false, ch, bytes);
}

void InProcessHub::Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) {
  for (PeerId p : to) Send(p, ch, bytes);
}

void InProcessHub::Disconnect(PeerId peer) {
  auto it = links_.find(peer);
  if (it == links_.end()) return;
  it->second->closedByServer = true;
  server_.OnDisconnect(peer, now_);
}

}  // namespace zv::realtime
