#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "realtime/core/outbox.h"
#include "realtime/enet/datagram_filter.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace zv::realtime {

class Server;

// Carries the server core over ENet: channel 0 reliable, channel 1 unreliable sequenced.
class EnetFront : public Outbox {
 public:
  struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 0;  // 0: any free port
    // Connections the server serves; ENet gets a few slots more to answer ServerFull.
    size_t maxPeers = 4000;
    // Connections one address may hold: a household or a café shares one address, an
    // attacker must not hold every slot. Load tests spread over 127.0.0.2 and up.
    size_t maxPeersPerAddress = 32;
    // ENet's 256 KB default holds only a few hundred datagrams; one 20 Hz tick of a
    // few thousand clients overflows it. The kernel here allows 4 MB.
    int socketBuffer = 4 * 1024 * 1024;
    // Largest message ENet sends (its packet limit). Inbound is bounded by the filter.
    size_t maxPacketBytes = 1024 * 1024;
    // Reassembly space one peer may hold (ENet's default is 32 MB).
    size_t maxWaitingBytes = 256 * 1024;
    // Time spent reading the socket per poll: long enough to drain a loaded server's
    // socket (stopping early loses datagrams to the kernel), short enough that a flood
    // still lets the tick send.
    double pollBudgetSeconds = 0.03;
    // A connected peer that answers nothing for this long is dropped (ENet's default is 30 s).
    uint32_t peerTimeoutMs = 10000;
    // A CONNECT that is never completed holds its slot this long.
    uint32_t handshakeTimeoutMs = 3000;
    DatagramFilter::Limits filter;
  };
  // Slots beyond maxPeers, so that a full server can still say so.
  static constexpr size_t kSpareSlots = 64;

  EnetFront();
  ~EnetFront() override;
  EnetFront(const EnetFront&) = delete;
  EnetFront& operator=(const EnetFront&) = delete;

  // False with a message when the address cannot be bound.
  bool Open(const Options& options, std::string& error);
  uint16_t port() const { return port_; }
  void Attach(Server& server) { server_ = &server; }

  // Hands everything that arrived since the last call to the server, reading until the
  // socket is empty or the poll budget is spent. What it answers waits for Flush, once
  // per tick, so that all the relays bound for one peer in a tick leave in one datagram.
  void Poll(double now);
  // Sends everything the server queued since the last flush.
  void Flush();
  // Tells every peer the server is going and waits up to `seconds` for them to hear it.
  void Shutdown(double seconds);

  bool Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) override;
  bool Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) override;
  size_t Backlog(PeerId peer) const override;
  void Disconnect(PeerId peer, DisconnectReason reason) override;

  const DatagramFilter& filter() const { return filter_; }
  uint64_t datagrams() const { return datagrams_; }
  uint64_t cookiesGiven() const { return cookiesGiven_; }

 private:
  void Handle(void* event, double now);
  void SendPending();
  // Hands one peer's queued messages to ENet (before it is told to go).
  void SendPendingOf(ENetPeer* peer);
  void ApplyTimeouts();
  int Intercept(ENetHost* host);
  static int InterceptThunk(ENetHost* host, void* event);

  // What the server said during a tick, handed to ENet only at the tick's end: ENet
  // sends on every service call, and each send pass costs one datagram per peer.
  struct Pending {
    ENetPeer* peer;
    uint8_t channel;
    void* packet;  // ENetPacket*, referenced once per entry
  };
  std::vector<Pending> pending_;

  Options options_;
  ENetHost* host_ = nullptr;
  Server* server_ = nullptr;
  uint16_t port_ = 0;
  PeerId nextId_ = 1;
  std::unordered_map<PeerId, ENetPeer*> peers_;
  std::unordered_map<PeerId, size_t> pendingBytes_;
  mutable std::unordered_map<PeerId, size_t> queuedCache_;
  DatagramFilter filter_;
  double pollNow_ = 0;
  size_t receivedThisCall_ = 0;
  uint64_t datagrams_ = 0;
  uint64_t cookiesGiven_ = 0;
};

// Turns the peer's packet throttle off: it drops unreliable packets whenever round
// trips vary, which under load is most of the time. Shared with the client transport.
void DisableUnreliableThrottle(ENetPeer* peer);

}  // namespace zv::realtime
