#include "realtime/enet/enet_front.h"

#include <chrono>

#include <enet/enet.h>

#include "platform/net/wire/connect_cookie.h"
#include "realtime/core/server.h"

namespace zv::realtime {

namespace {
uint32_t FlagsFor(Channel ch) { return ch == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0; }
PeerId IdOf(ENetPeer* peer) { return static_cast<PeerId>(reinterpret_cast<uintptr_t>(peer->data)); }
double Clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// ENet reads at most this many datagrams per service call.
constexpr size_t kEnetReceiveBatch = 256;
}  // namespace

void DisableUnreliableThrottle(ENetPeer* peer) {
  enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
  peer->packetThrottle = ENET_PEER_PACKET_THROTTLE_SCALE;
}

EnetFront::EnetFront() { enet_initialize(); }

EnetFront::~EnetFront() {
  if (host_) {
    Flush();
    // Without Shutdown: one unacknowledged notice each, better than silence.
    for (auto& [id, peer] : peers_) enet_peer_disconnect_now(peer, uint32_t(DisconnectReason::Shutdown));
    host_->compressor.context = nullptr;
    enet_host_destroy(host_);
  }
  enet_deinitialize();
}

int EnetFront::InterceptThunk(ENetHost* host, void*) {
  // The host has no user pointer; the unused compressor context carries ours (no
  // compress or decompress function is set, so ENet never calls through it).
  return static_cast<EnetFront*>(host->compressor.context)->Intercept(host);
}

int EnetFront::Intercept(ENetHost* host) {
  ++receivedThisCall_;
  ++datagrams_;
  if (wire::IsCookieDatagram(host->receivedData, host->receivedDataLength, wire::kCookieAsk)) {
    auto answer = wire::CookieAnswer(filter_.CookieFor(host->receivedAddress.host, pollNow_));
    ENetBuffer buffer{answer.data(), answer.size()};
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    ++cookiesGiven_;
    return 1;
  }
  auto lookup = [host](uint16_t id) {
    const ENetPeer& p = host->peers[id];
    DatagramFilter::PeerInfo info;
    info.inUse = p.state != ENET_PEER_STATE_DISCONNECTED && p.state != ENET_PEER_STATE_ZOMBIE;
    info.host = p.address.host;
    info.port = p.address.port;
    return info;
  };
  auto v = filter_.Check(host->receivedData, host->receivedDataLength, host->peerCount, lookup,
                         host->receivedAddress.host, host->receivedAddress.port, pollNow_);
  return v == DatagramFilter::Verdict::Pass ? 0 : 1;  // 1: consumed, ENet never parses it
}

bool EnetFront::Open(const Options& options, std::string& error) {
  options_ = options;
  filter_ = DatagramFilter(options.filter);
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, options.host.c_str()) != 0) {
    error = "not an IP address: " + options.host;
    return false;
  }
  address.port = options.port;
  size_t slots = std::min<size_t>(options.maxPeers + kSpareSlots, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host_ = enet_host_create(&address, slots, wire::kChannelCount, 0, 0);
  if (!host_) {
    error = "cannot listen on " + options.host + ":" + std::to_string(options.port);
    return false;
  }
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, options.socketBuffer);
  enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, options.socketBuffer);
  host_->maximumPacketSize = options.maxPacketBytes;
  host_->maximumWaitingData = options.maxWaitingBytes;
  host_->duplicatePeers = options.maxPeersPerAddress;
  host_->compressor.context = this;
  host_->intercept = reinterpret_cast<ENetInterceptCallback>(&EnetFront::InterceptThunk);
  ApplyTimeouts();
  ENetAddress bound{};
  enet_socket_get_address(host_->socket, &bound);
  port_ = bound.port;
  return true;
}

void EnetFront::ApplyTimeouts() {
  // ENet resets a slot's time-outs to its defaults whenever the slot is freed.
  for (size_t i = 0; i < host_->peerCount; ++i) {
    ENetPeer& p = host_->peers[i];
    uint32_t limit = p.state == ENET_PEER_STATE_CONNECTED ? options_.peerTimeoutMs : options_.handshakeTimeoutMs;
    if (p.timeoutMaximum != limit) enet_peer_timeout(&p, ENET_PEER_TIMEOUT_LIMIT, std::min<uint32_t>(limit, 5000), limit);
  }
}

void EnetFront::Handle(void* raw, double now) {
  auto& ev = *static_cast<ENetEvent*>(raw);
  switch (ev.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      PeerId id = nextId_++;
      ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      peers_[id] = ev.peer;
      DisableUnreliableThrottle(ev.peer);
      enet_peer_timeout(ev.peer, ENET_PEER_TIMEOUT_LIMIT, std::min<uint32_t>(options_.peerTimeoutMs, 5000),
                        options_.peerTimeoutMs);
      if (server_) server_->OnConnect(id, now, ev.peer->address.host);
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
        pendingBytes_.erase(id);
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
  pendingBytes_.clear();
  queuedCache_.clear();
}

void EnetFront::SendPendingOf(ENetPeer* peer) {
  std::erase_if(pending_, [&](Pending& p) {
    if (p.peer != peer) return false;
    auto* packet = static_cast<ENetPacket*>(p.packet);
    --packet->referenceCount;
    if (peer->state == ENET_PEER_STATE_CONNECTED) enet_peer_send(peer, p.channel, packet);
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
    return true;
  });
}

void EnetFront::Poll(double now) {
  if (!host_) return;
  pollNow_ = now;
  queuedCache_.clear();
  ApplyTimeouts();
  ENetEvent ev;
  // A service call reads at most 256 datagrams, and fewer when one yields an event:
  // keep reading while calls come back full or with events, within the budget.
  const double deadline = Clock() + options_.pollBudgetSeconds;
  for (;;) {
    receivedThisCall_ = 0;
    int r = enet_host_service(host_, &ev, 0);
    bool gotEvent = r > 0;
    while (r > 0) {
      Handle(&ev, now);
      r = enet_host_check_events(host_, &ev);
    }
    if (!gotEvent && receivedThisCall_ < kEnetReceiveBatch) break;
    if (Clock() >= deadline) break;
  }
}

void EnetFront::Flush() {
  if (!host_) return;
  SendPending();
  enet_host_flush(host_);
}

void EnetFront::Shutdown(double seconds) {
  if (!host_) return;
  Flush();
  for (auto& [id, peer] : peers_) enet_peer_disconnect(peer, uint32_t(DisconnectReason::Shutdown));
  const double until = Clock() + seconds;
  ENetEvent ev;
  while (!peers_.empty() && Clock() < until) {
    if (enet_host_service(host_, &ev, 10) > 0 && ev.type == ENET_EVENT_TYPE_DISCONNECT) {
      peers_.erase(IdOf(ev.peer));
      ev.peer->data = nullptr;
    } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
      enet_packet_destroy(ev.packet);
    }
  }
}

bool EnetFront::Send(PeerId to, Channel ch, std::span<const uint8_t> bytes) {
  PeerId one[1] = {to};
  return Multicast(one, ch, bytes);
}

bool EnetFront::Multicast(std::span<const PeerId> to, Channel ch, std::span<const uint8_t> bytes) {
  // ENet would refuse it at send time, long after the caller moved on.
  if (bytes.size() > options_.maxPacketBytes) return false;
  ENetPacket* packet = nullptr;
  for (PeerId id : to) {
    auto it = peers_.find(id);
    if (it == peers_.end()) continue;
    if (!packet) packet = enet_packet_create(bytes.data(), bytes.size(), FlagsFor(ch));
    // One packet shared by every receiver; our references keep it alive until sent.
    ++packet->referenceCount;
    pending_.push_back(Pending{it->second, static_cast<uint8_t>(ch), packet});
    pendingBytes_[id] += bytes.size();
  }
  return true;
}

size_t EnetFront::Backlog(PeerId id) const {
  auto it = peers_.find(id);
  if (it == peers_.end()) return 0;
  auto pending = pendingBytes_.find(id);
  size_t bytes = pending != pendingBytes_.end() ? pending->second : 0;
  // ENet's queue only changes inside service calls: walk it once per poll.
  auto [cached, fresh] = queuedCache_.try_emplace(id, 0);
  if (fresh) {
    const ENetPeer* peer = it->second;
    size_t queued = peer->reliableDataInTransit;
    const ENetListNode* end = &peer->outgoingCommands.sentinel;
    for (const ENetListNode* n = end->next; n != end; n = n->next) {
      queued += reinterpret_cast<const ENetOutgoingCommand*>(n)->fragmentLength;
    }
    cached->second = queued;
  }
  return bytes + cached->second;
}

void EnetFront::Disconnect(PeerId peer, DisconnectReason reason) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  if (reason == DisconnectReason::NotReading) {
    // Its queue would never drain: drop it and say so once.
    enet_peer_disconnect(it->second, uint32_t(reason));
    return;
  }
  // What was said before the refusal goes first. Only this peer's: flushing the whole host
  // for each of a few thousand silent peers dropped in one tick stalled every room.
  if (pendingBytes_.count(peer)) SendPendingOf(it->second);
  pendingBytes_.erase(peer);
  enet_peer_disconnect_later(it->second, uint32_t(reason));
}

}  // namespace zv::realtime
