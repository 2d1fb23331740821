#pragma once
// Serves the endpoints over HTTP or HTTPS on an event loop (Boost.Beast on Asio): a few
// I/O threads carry every connection, a pool of workers runs the endpoints. Deadlines
// for the header and for idle keep-alive connections, a total connection limit and one
// per client address keep slow, idle and hostile clients from starving the others.
#include <chrono>
#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <string_view>

#include "web/core/endpoints.h"

namespace zv::web {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string tlsCert, tlsKey;  // both set: HTTPS
  size_t ioThreads = 2;  // event loops, one thread each; each carries thousands of connections
  size_t workers = 32;   // endpoint threads: they may wait for the database, a row lock or a hash
  // Reads run on the event loop, saving two thread hand-offs each; a database that stops
  // answering then stalls the loops, so it is off unless asked for.
  bool readsOnEventLoop = false;
  // Set (a postgresql:// address): the read endpoints' statements go out from the event
  // loop over their own connections, no thread waiting for an answer.
  std::string postgresReadUrl;
  // In all, shared out among the event loops (at least one each): with statements batched,
  // one per loop keeps the database busy.
  size_t postgresReadConnections = 2;
  // An event loop holds an idle connection for a few hundred bytes, so the limit is the
  // descriptor budget rather than threads.
  size_t maxConnections = 10000;
  // A carrier NAT puts many phones behind one address, each with one or two connections.
  size_t maxConnectionsPerAddress = 128;
  // The whole request header must arrive within this; a phone on a bad network manages.
  std::chrono::milliseconds headerTimeout{10000};
  // A keep-alive connection that sends nothing for this long is closed.
  std::chrono::milliseconds idleTimeout{30000};
  std::chrono::milliseconds writeTimeout{10000};
  std::int64_t sessionSeconds = 30LL * 24 * 3600;
};

inline constexpr const char* kSessionCookie = "ZvSession";
inline constexpr const char* kServicesPrefix = "/Zorvanes/WebServices/";

class WebServer {
 public:
  WebServer(Endpoints& endpoints, ServerOptions options);
  ~WebServer();
  // Binds; returns the port, or -1 when the address cannot be bound or TLS fails.
  int Bind();
  // Serves until Stop(); returns false when serving could not start.
  bool Run();
  void Stop();
  bool secure() const;
  std::string url() const;

  struct Impl;  // the event loop and its connections, in the .cpp

 private:
  std::unique_ptr<Impl> impl_;
};

// The session token from a Cookie header, or empty.
std::string SessionFromCookieHeader(std::string_view header);
// Splits "a=1&b=x%20y" into decoded pairs ('+' is a space; a broken escape stays as it is).
void ParseQuery(std::string_view query, std::multimap<std::string, std::string>& out);

}  // namespace zv::web
