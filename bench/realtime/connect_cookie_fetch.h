#pragma once
// Asks a zorvanes-realtime for the connect cookie of the address `source`, as the client
// transport does before its CONNECT, from a socket of its own so that no ENet host's
// datagrams are read away. Blocks up to `timeout` seconds; 0 when no answer came (the
// CONNECT then carries 0 and is dropped).
#include <cstdint>

#include <enet/enet.h>

#include "platform/net/wire/connect_cookie.h"

namespace zv::bench {

inline uint32_t FetchConnectCookie(uint32_t source, const ENetAddress& server, double timeout = 3.0) {
  ENetSocket socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  enet_socket_set_option(socket, ENET_SOCKOPT_NONBLOCK, 1);
  ENetAddress local{};
  local.host = source;
  enet_socket_bind(socket, &local);
  uint32_t got = 0;
  enet_uint32 until = enet_time_get() + enet_uint32(timeout * 1000);
  while (got == 0 && enet_time_get() < until) {
    auto ask = wire::CookieRequest();
    ENetBuffer out{ask.data(), ask.size()};
    enet_socket_send(socket, &server, &out, 1);
    enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
    if (enet_socket_wait(socket, &wait, 100) != 0 || !(wait & ENET_SOCKET_WAIT_RECEIVE)) continue;
    uint8_t data[64];
    ENetBuffer in{data, sizeof data};
    ENetAddress from{};
    int n;
    while ((n = enet_socket_receive(socket, &from, &in, 1)) > 0) {
      if (from.host != server.host || from.port != server.port) continue;
      if (auto cookie = wire::CookieOf(data, size_t(n))) got = *cookie;
    }
  }
  enet_socket_destroy(socket);
  return got;
}

}  // namespace zv::bench
