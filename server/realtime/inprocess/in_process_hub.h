#pragma once
// The room server core inside the test process, reached by NetClients through an
// in-memory transport with optional delay, jitter and loss. Many apps can share one
// hub, which is how multi-client tests run.
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>

#include "platform/net/net_client.h"
#include "platform/net/transport.h"
#include "realtime/core/server.h"

namespace zv::realtime {

struct LinkOptions {
  double delay = 0;   // seconds, each way
  double jitter = 0;  // extra delay, uniform in [0, jitter]
  // Chance that a datagram is lost, each way. Stream datagrams stay lost; reliable ones
  // are sent again after a retransmission time, as ENet does, so they arrive late and in order.
  double loss = 0;
  uint32_t seed = 1;
  // Both ends give the link up after this long without getting anything through.
  double timeout = 10;
  uint32_t origin = 0;  // the client's "address"; 0: one per link
};

class InProcessHub : public Outbox {
 public:
  explicit InProcessHub(ServerConfig config = {});
  ~InProcessHub() override;

  std::unique_ptr<net::Transport> CreateTransport(const LinkOptions& options = {});
  net::TransportFactory Factory(const LinkOptions& options = {});

  // The hub's clock; tests advance it with the apps' frames.
  double now() const { return now_; }
  void Advance(double dt);
  // Hands every due datagram to the server and runs its tick.
  void Pump();
  // Cuts a link both ways (a pulled cable, a crashed server for that client) or mends it.
  void SetLinkDown(PeerId peer, bool down);

  Server& server() { return server_; }
  // A ticket under the hub's key for that name (one account id per name), as a login gives.
  std::string Ticket(const std::string& userName, double validFor = 300);


  bool Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) override;
  bool Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) override;
  size_t Backlog(PeerId peer) const override;
  void Disconnect(PeerId peer, DisconnectReason reason) override;

  struct Datagram {
    double due;
    Channel channel;
    uint64_t seq;
    wire::Bytes bytes;
  };
  struct Link {
    PeerId id = 0;
    LinkOptions options;
    std::mt19937 rng;
    bool connectPending = true;  // the server has not heard of it yet
    bool clientSeesConnected = false;
    bool closedByClient = false;
    bool closedByServer = false;
    bool serverToldOfClose = false;
    bool down = false;
    bool helloSeen = false;
    double downSince = 0;
    DisconnectReason reason = DisconnectReason::None;
    std::deque<Datagram> toServer, toClient;
    size_t toClientBytes = 0;
    double lastReliableToServer = 0, lastReliableToClient = 0;
    uint64_t nextSeq = 0;
    uint64_t lastStreamToServer = 0, lastStreamToClient = 0;
  };

  // Queues one datagram on a link in one direction, applying delay, jitter and loss.
  void Enqueue(Link& link, bool toServer, Channel ch, std::span<const uint8_t> bytes);
  void Close(Link& link);
  // A client's first Hello without a ticket gets one for the name it says: the hub's
  // clients never signed in anywhere.
  wire::Bytes SignIn(Link& link, std::span<const uint8_t> bytes);
  // Largest message the transport carries, as ENet's packet limit.
  static constexpr size_t kMaxMessageBytes = 1024 * 1024;

 private:
  ServerConfig config_;
  double now_ = 0;
  Server server_;
  PeerId nextPeer_ = 1;
  std::unordered_map<PeerId, std::shared_ptr<Link>> links_;
  bool pumping_ = false;
  std::unordered_map<std::string, int64_t> accounts_;
};

}  // namespace zv::realtime
