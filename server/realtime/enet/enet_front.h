#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "realtime/core/outbox.h"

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
    size_t maxPeers = 4095;
    // ENet's 256 KB default holds only a few hundred datagrams; one 20 Hz tick of a
    // few thousand clients overflows it. The kernel here allows 4 MB.
    int socketBuffer = 4 * 1024 * 1024;
    // Reassembly bound for fragmented packets (the core refuses much less).
    size_t maxPacketBytes = 1024 * 1024;
  };

  EnetFront();
  ~EnetFront() override;
  EnetFront(const EnetFront&) = delete;
  EnetFront& operator=(const EnetFront&) = delete;

  // False with a message when the address cannot be bound.
  bool Open(const Options& options, std::string& error);
  uint16_t port() const { return port_; }
  void Attach(Server& server) { server_ = &server; }

  // Hands everything that arrived since the last call to the server. What it answers
  // waits for Flush, once per tick, so that all the relays bound for one peer in a
  // tick leave in one datagram.
  void Poll(double now);
  // Sends everything the server queued since the last flush.
  void Flush();

  void Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) override;
  void Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) override;
  void Disconnect(PeerId peer) override;

 private:
  void Handle(void* event, double now);
  void SendPending();

  // What the server said during a tick, handed to ENet only at the tick's end: ENet
  // sends on every service call, and each send pass costs one datagram per peer.
  struct Pending {
    ENetPeer* peer;
    uint8_t channel;
    void* packet;  // ENetPacket*, referenced once per entry
  };
  std::vector<Pending> pending_;

  ENetHost* host_ = nullptr;
  Server* server_ = nullptr;
  uint16_t port_ = 0;
  PeerId nextId_ = 1;
  std::unordered_map<PeerId, ENetPeer*> peers_;
};

// Turns the peer's packet throttle off: it drops unreliable packets whenever round
// trips vary, which under load is most of the time. Shared with the client transport.
void DisableUnreliableThrottle(ENetPeer* peer);

}  // namespace zv::realtime
