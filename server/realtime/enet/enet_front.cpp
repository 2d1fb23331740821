#include "realtime/enet/enet_front.h"

#include <enet/enet.h>

#include "realtime/core/server.h"

namespace zv::realtime {

namespace {
uint32_t FlagsFor(Channel ch) { return ch == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0; }
PeerId IdOf(ENetPeer* peer) { return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data)); }
}  // namespace

void DisableUnreliableThrottle(ENetPeer* peer) {
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
  peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
}

EnetFront::EnetFront() { enet_initialize(); }

EnetFront::~EnetFront() {
  if (host_) {
    Flush();
    enet_host_destroy(host_);
  }
  enet_deinitialize();
}

bool EnetFront::Open(const Options& options, std::string& error) {
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, options.host.c_str()) != 0) {
    error = "not an IP address: " + options.host;
    return false;
  }
  address.port = options.port;
  host_ = enet_host_create(&address, options.maxPeers, wire::kChannelCount, 0, 0);
  if (!host_) {
    error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
    return false;
  }
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, options.socketBuffer);
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, options.socketBuffer);
  host_->maximumPacketSize = options.maxPacketBytes;
  ENetAddress bound{};
  enet_socket_get_address(host_->socket, &bound);
  port_ = bound.port;
  return true;
}

void EnetFront::Handle(void* raw, double now) {
  auto& ev = *static_cast<ENetEvent*>(raw);
  switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      PeerId id = nextId_++;
      ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      peers_[id] = ev.peer;
      DisableUnreliableThrottle(ev.peer);
      if (server_) server_->OnConnect(id, now);
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      PeerId id = IdOf(ev.peer);
      if (server_ && id != 0) {
        auto ch = ev.channelID == 0 ? Channel::Reliable : Channel::Stream;
        server_->OnReceive(id, ch, {ev.packet->data, ev.packet->dataLength}, now);
      }
      enet_packet_destroy(ev.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      PeerId id = IdOf(ev.peer);
      // ENet reuses the slot for the next connection: nothing queued may reach it.
      std::erase_if(pending_, [&](Pending& p) {
        if (p.peer != ev.peer) return false;
        auto* packet = static_cast<ENetPacket*>(p.packet);
        if (--packet->referenceCount == 0) enet_packet_destroy(packet);
        return true;
      });
      if (id != 0) {
        peers_.erase(id);
        if (server_) server_->OnDisconnect(id, now);
      }
      ev.peer->data = nullptr;
      break;
    }
    default: break;
  }
}

void EnetFront::SendPending() {
  for (auto& p : pending_) {
    auto* packet = static_cast<ENetPacket*>(p.packet);
    --packet->referenceCount;  // our hold; ENet takes its own in enet_peer_send
    if (p.peer->state == ENET_PEER_STATE_CONNECTED) enet_peer_send(p.peer, p.channel, packet);
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
  }
  pending_.clear();
}

void EnetFront::Poll(double now) {
  if (!host_) return;
  ENetEvent ev;
  // One service call sends what is queued and reads up to 256 datagrams; check_events
  // drains the events those produced without another pass over every peer. Bounded so
  // that a flood cannot hold the loop forever.
  constexpr int kMaxRounds = 64;
  for (int round = 0; round < kMaxRounds; ++round) {
    int r = enet_host_service(host_, &ev, 0);
    if (r <= 0) break;
    while (r > 0) {
      Handle(&ev, now);
      r = enet_host_check_events(host_, &ev);
    }
  }
}

void EnetFront::Flush() {
  if (!host_) return;
  SendPending();
  enet_host_flush(host_);
}

void EnetFront::Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) {
  PeerId one[1] = {to};
  Multicast(one, ch, bytes);
}

void EnetFront::Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) {
  ENetPacket* packet = nullptr;
  for (PeerId id : to) {
    auto it = peers_.find(id);
    if (it == peers_.end()) continue;
    if (!packet) packet = enet_packet_create(bytes.data(), bytes.size(), FlagsFor(ch));
    // One packet shared by every receiver; our references keep it alive until sent.
    ++packet->referenceCount;
    pending_.push_back(Pending{it->second, static_cast<uint8_t>(ch), packet});
  }
}

void EnetFront::Disconnect(PeerId peer) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  Flush();  // what was said before the refusal goes first
  enet_peer_disconnect_later(it->second, 0);
}

}  // namespace zv::realtime
