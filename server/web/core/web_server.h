#pragma once
// Serves the endpoints over HTTP or HTTPS on an event loop (Boost.Beast on Asio): a few
// I/O threads carry every connection, a pool of workers runs the endpoints. Deadlines
// for the header and for idle keep-alive connections, a total connection limit and one
// per client address keep slow, idle and hostile clients from starving the others.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "web/core/endpoints.h"

namespace zv::web {

struct ServerOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  std::string tlsCert, tlsKey;  // both set: HTTPS
  size_t ioThreads = 2;  // event loops, one thread each; each carries thousands of connections
  size_t workers = 32;   // threads of the changes: they may wait for the database or a row lock
  // Threads of the reads that are not sent from the event loop (all of them on SQLite).
  size_t readThreads = std::clamp<size_t>(UsableCores(), 2, 16);
  // Threads hashing passwords: logins and registrations each have their own, so that a
  // crowd of registrations leaves the logins a free way. Together no more than the hash
  // places of Secrets, so none of them waits for one.
  // One registration thread keeps up with the registration limit in all (a hash or two a
  // second); the logins get the other places.
  size_t loginThreads = 3;
  size_t signupThreads = 1;
  // Registrations hash on what the reads, the loops and the logins leave of the cores.
  int signupNiceness = 10;
  // Requests waiting per lane before the server answers 503 with a Retry-After. A login
  // behind 64 others waits about a second.
  size_t maxQueuedReads = 4096, maxQueuedChanges = 4096, maxQueuedLogins = 64, maxQueuedSignups = 32;
  // A request still queued after this long is dropped: its client has given up.
  std::chrono::milliseconds maxQueueWait{15000};
  // Reads run on the event loop, saving two thread hand-offs each; a database that stops
  // answering then stalls the loops, so it is off unless asked for.
  bool readsOnEventLoop = false;
  // Set (a postgresql:// address): the read endpoints' statements go out from the event
  // loop over their own connections, no thread waiting for an answer.
  std::string postgresReadUrl;
  // In all, shared out among the event loops (at least one each): with statements batched,
  // a few keep the database busy; each more lets one more slow read run beside the rest.
  size_t postgresReadConnections = DefaultPostgresReadConnections();
  // A read statement, and the connect before it, give up after this long.
  std::chrono::milliseconds postgresReadDeadline{5000};
  // How long /readyz waits for the database.
  std::chrono::milliseconds readyDeadline{1000};
  // An event loop holds an idle connection for a few hundred bytes, so the limit is the
  // descriptor budget rather than threads.
  size_t maxConnections = 10000;
  // A carrier NAT puts many phones behind one address, each with one or two connections;
  // 80 addresses at this cap hold less than half of maxConnections.
  size_t maxConnectionsPerAddress = 64;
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
