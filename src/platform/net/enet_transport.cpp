/*
 * Runs a single ENet client connection and turns ENet's events into TransportEvents. Connect only
 * starts the handshake; Poll must be called regularly to complete it, collect packets and notice
 * the end. Until Poll has seen the connect event, Send drops what it is given. A disconnect event
 * destroys the host, and Connect can then build a new one.
 */
#include "platform/net/enet_transport.h"

#include <algorithm>

#include <enet/enet.h>

namespace zv::net {

struct EnetTransport::Impl {
  std::string host;
  uint16_t port = 0;
  double timeoutSeconds = 10;
  ENetHost* client = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  bool closing = false;  // this side asked to disconnect

  void Close() {
    // Destroying the host also frees its peers, so the peer pointer has to be cleared along with
    // it.
    if (client) enet_host_destroy(client);
    client = nullptr;
    peer = nullptr;
    connected = false;
    closing = false;
  }
};

EnetTransport::EnetTransport(std::string host, uint16_t port, double timeoutSeconds) : impl_(std::make_unique<Impl>()) {
  enet_initialize();
  impl_->host = std::move(host);
  impl_->port = port;
  impl_->timeoutSeconds = timeoutSeconds;
}

EnetTransport::~EnetTransport() {
  if (impl_->peer && impl_->connected) {
    // Sends the notice at once, since no later Poll will run to deliver a queued one.
    enet_peer_disconnect_now(impl_->peer, 0);
  }
  // The host must be gone before the library is shut down.
  impl_->Close();
  enet_deinitialize();
}

bool EnetTransport::Connect(std::string& error) {
  impl_->Close();
  ENetAddress address{};
  if (enet_address_set_host(&address, impl_->host.c_str()) != 0) {
    error = "cannot resolve " + impl_->host;
    return false;
  }
  address.port = impl_->port;
  // The null address makes a host that accepts no incoming connections; the zeros leave bandwidth
  // unlimited.
  impl_->client = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
  if (!impl_->client) {
    error = "cannot open a UDP socket";
    return false;
  }
  impl_->peer = enet_host_connect(impl_->client, &address, wire::kChannelCount, 0);
  if (!impl_->peer) {
    error = "no free ENet peer";
    impl_->Close();
    return false;
  }
  // Connecting and connected alike: no answer for this long ends the connection. ENet
  // pings twice a second, so a live server always answers well within it.
  auto ms = static_cast<enet_uint32>(impl_->timeoutSeconds * 1000.0);
  // The minimum is capped at 5000 ms and never exceeds the maximum: 10 seconds gives 5000 and
  // 10000, 3 seconds gives 3000 for both.
  enet_peer_timeout(impl_->peer, ENET_PEER_TIMEOUT_LIMIT, std::min<enet_uint32>(ms, 5000), ms);
  return true;
}

void EnetTransport::Disconnect() {
  if (!impl_->peer) return;
  impl_->closing = true;
  // On an established connection this only starts the goodbye; Poll reports the end when the
  // disconnect event arrives.
  enet_peer_disconnect(impl_->peer, uint32_t(wire::DisconnectReason::Local));
}

void EnetTransport::Send(wire::Channel ch, std::span<const uint8_t> bytes) {
  if (!impl_->peer || !impl_->connected) return;
  uint32_t flags = ch == wire::Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
  // A successful send hands the packet to ENet, which frees it; after a failure it still belongs
  // to this side.
  if (enet_peer_send(impl_->peer, uint8_t(ch), p) != 0) enet_packet_destroy(p);
}

void EnetTransport::Flush() {
  if (impl_->client) enet_host_flush(impl_->client);
}

void EnetTransport::Poll(std::vector<TransportEvent>& out) {
  if (!impl_->client) return;
  ENetEvent ev;
  while (impl_->client && enet_host_service(impl_->client, &ev, 0) > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        impl_->connected = true;
        // ENet's throttle drops unreliable packets whenever round trips vary.
        enet_peer_throttle_configure(ev.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        out.push_back({TransportEvent::Kind::Connected});
        break;
      case ENET_EVENT_TYPE_DISCONNECT: {
        // Both flags are saved first because Close resets them.
        bool wasConnected = impl_->connected;
        bool closing = impl_->closing;
        impl_->Close();
        TransportEvent e{TransportEvent::Kind::Disconnected};
        // A server always says why; nothing said means nothing was heard (a time-out).
        if (closing) {
          e.code = wire::DisconnectReason::Local;
        } else if (ev.data == 0) {
          e.code = wire::DisconnectReason::TimedOut;
        } else {
          e.code = static_cast<wire::DisconnectReason>(ev.data);
        }
        e.reason = wasConnected ? "connection closed" : "could not connect";
        out.push_back(std::move(e));
        return;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        TransportEvent e{TransportEvent::Kind::Received};
        e.channel = ev.channelID == 0 ? wire::Channel::Reliable : wire::Channel::Stream;
        // The bytes are copied out because the packet is destroyed on the next line.
        e.bytes.assign(ev.packet->data, ev.packet->data + ev.packet->dataLength);
        enet_packet_destroy(ev.packet);
        out.push_back(std::move(e));
        break;
      }
      default: break;
    }
  }
}

}  // namespace zv::net
