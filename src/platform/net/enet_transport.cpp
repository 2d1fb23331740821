#include "platform/net/enet_transport.h"

#include <enet/enet.h>

namespace zv::net {

struct EnetTransport::Impl {
  std::string host;
  uint16_t port = 0;
  double timeoutSeconds = 120;
  ENetHost* client = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;

  void Close() {
    if (client) enet_host_destroy(client);
    client = nullptr;
    peer = nullptr;
    connected = false;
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
    enet_peer_disconnect_now(impl_->peer, 0);
  }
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
  // The connection survives this long without answers (the app in the background).
  auto ms = static_cast<enet_uint32>(impl_->timeoutSeconds * 1000.0);
  enet_peer_timeout(impl_->peer, 0, ms, ms);
  return true;
}

void EnetTransport::Disconnect() {
  if (impl_->peer) enet_peer_disconnect(impl_->peer, 0);
}

void EnetTransport::Send(wire::Channel ch, std::span<const uint8_t> bytes) {
  if (!impl_->peer || !impl_->connected) return;
  uint32_t flags = ch == wire::Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
  ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), flags);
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
        bool wasConnected = impl_->connected;
        impl_->Close();
        TransportEvent e{TransportEvent::Kind::Disconnected};
        e.reason = wasConnected ? "connection closed" : "could not connect";
        out.push_back(std::move(e));
        return;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        TransportEvent e{TransportEvent::Kind::Received};
        e.channel = ev.channelID == 0 ? wire::Channel::Reliable : wire::Channel::Stream;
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
