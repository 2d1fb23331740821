#include "platform/net/enet_transport.h"

#include <algorithm>

#include <enet/enet.h>

#include "platform/net/wire/connect_cookie.h"

namespace zv::net {

struct EnetTransport::Impl {
  std::string host;
  uint16_t port = 0;
  double timeoutSeconds = 10;
  ENetHost* client = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  bool closing = false;  // this side asked to disconnect
  // Before the CONNECT: the server's cookie is asked for until it comes or time runs out.
  bool askingCookie = false;
  ENetAddress server{};
  enet_uint32 askedAt = 0, firstAsked = 0;

  void Close() {
    if (client) enet_host_destroy(client);
    client = nullptr;
    peer = nullptr;
    connected = false;
    closing = false;
    askingCookie = false;
  }

  void AskCookie() {
    auto ask = wire::CookieRequest();
    ENetBuffer buffer{ask.data(), ask.size()};
    enet_socket_send(client->socket, &server, &buffer, 1);
    askedAt = enet_time_get();
  }

  // The cookie's answer, if it came; then the CONNECT that carries it.
  bool TakeCookie() {
    uint8_t data[64];
    ENetBuffer buffer{data, sizeof data};
    ENetAddress from{};
    for (;;) {
      int n = enet_socket_receive(client->socket, &from, &buffer, 1);
      if (n <= 0) return false;
      if (from.host != server.host || from.port != server.port) continue;
      auto cookie = wire::CookieOf(data, size_t(n));
      if (!cookie) continue;
      peer = enet_host_connect(client, &server, wire::kChannelCount, *cookie);
      if (!peer) return false;
      // Connecting and connected alike: no answer for this long ends the connection. ENet
      // pings twice a second, so a live server always answers well within it.
      auto ms = static_cast<enet_uint32>(timeoutSeconds * 1000.0);
      enet_peer_timeout(peer, ENET_PEER_TIMEOUT_LIMIT, std::min<enet_uint32>(ms, 5000), ms);
      askingCookie = false;
      return true;
    }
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
  impl_->client = enet_host_create(nullptr, 1, wire::kChannelCount, 0, 0);
  if (!impl_->client) {
    error = "cannot open a UDP socket";
    return false;
  }
  impl_->server = address;
  impl_->askingCookie = true;
  impl_->AskCookie();
  impl_->firstAsked = impl_->askedAt;
  return true;
}

void EnetTransport::Disconnect() {
  if (impl_->askingCookie) {
    impl_->Close();
    pendingLocalClose_ = true;
    return;
  }
  if (!impl_->peer) return;
  impl_->closing = true;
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
  if (pendingLocalClose_) {
    pendingLocalClose_ = false;
    TransportEvent e{TransportEvent::Kind::Disconnected};
    e.code = wire::DisconnectReason::Local;
    e.reason = "could not connect";
    out.push_back(std::move(e));
    return;
  }
  if (!impl_->client) return;
  if (impl_->askingCookie && !impl_->TakeCookie()) {
    enet_uint32 now = enet_time_get();
    if (now - impl_->firstAsked >= enet_uint32(impl_->timeoutSeconds * 1000.0)) {
      impl_->Close();
      TransportEvent e{TransportEvent::Kind::Disconnected};
      e.code = wire::DisconnectReason::TimedOut;
      e.reason = "could not connect";
      out.push_back(std::move(e));
    } else if (now - impl_->askedAt >= 250) {
      impl_->AskCookie();  // a lost datagram: ask again
    }
    return;
  }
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
