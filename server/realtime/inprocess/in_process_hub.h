#pragma once
// The room server core inside the test process, reached by NetClients through an
// in-memory transport with optional delay, jitter and loss. Many apps can share one
// hub, which is how multi-client tests run.
#include <deque>
#include <memory>
#include <random>
#include <unordered_map>

#include "platform/net/net_client.h"
#include "platform/net/transport.h"
#include "realtime/core/server.h"

namespace zv::realtime {

struct LinkOptions {
  double delay = 0;   // seconds, each way
  double jitter = 0;  // extra delay, uniform in [0, jitter]
  double loss = 0;    // chance that a stream datagram is lost, each way; reliable ones never are
  uint32_t seed = 1;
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

  Server& server() { return server_; }

  void Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) override;
  void Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) override;
  void Disconnect(PeerId peer) override;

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
    std::deque<Datagram> toServer, toClient;
    double lastReliableToServer = 0, lastReliableToClient = 0;
    uint64_t nextSeq = 0;
    uint64_t lastStreamToServer = 0, lastStreamToClient = 0;
  };

  // Queues one datagram on a link in one direction, applying delay, jitter and loss.
  void Enqueue(Link& link, bool toServer, Channel ch, std::span<const uint8_t> bytes);
  void Close(Link& link);

 private:
  ServerConfig config_;
  double now_ = 0;
  Server server_;
  PeerId nextPeer_ = 1;
  std::unordered_map<PeerId, std::shared_ptr<Link>> links_;
  bool pumping_ = false;
};

}  // namespace zv::realtime
