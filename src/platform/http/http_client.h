#pragma once
// Asynchronous HTTP GET (and form POST) for the game. Requests run on worker threads; their results are
// handed over on the main thread at the start of the next frame, so a routine can
// simply `HttpResult r = co_await app.Service<HttpClient>().Get(url);`.
// Cookies set by a server (the backend's session) are kept per host and sent back.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/app.h"
#include "platform/routine/future.h"

namespace zv {

struct HttpResult {
  std::string text;   // the reply body (also for an HTTP error status)
  std::string error;  // empty on success; the transport error or "HTTP/1.1 403 Forbidden"
  int status = 0;     // 0 when no reply arrived
  bool ok() const { return error.empty(); }
};

struct HttpClientSettings {
  int connectTimeoutSeconds = 10;
  int readTimeoutSeconds = 20;
  bool verifyCertificates = true;  // off only for a local server with its own certificate
  std::string caFile;              // empty: the system's certificate store
};

class CookieJar {
 public:
  // Takes one Set-Cookie header from a reply to `host` (Max-Age <= 0 removes the cookie).
  void Store(const std::string& host, const std::string& setCookie);
  // The Cookie header for a request, or empty.
  std::string HeaderFor(const std::string& host, const std::string& path, bool https) const;
  void Clear();

 private:
  struct Cookie {
    std::string value, path;
    bool secure = false;
  };
  mutable std::mutex mutex_;
  std::map<std::string, std::map<std::string, Cookie>> byHost_;
};

class HttpClient : public AppService {
 public:
  explicit HttpClient(App& app);
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void Configure(HttpClientSettings settings);
  Future<HttpResult> Get(std::string url);
  // `form` is an application/x-www-form-urlencoded body ("a=1&b=x%20y").
  Future<HttpResult> Post(std::string url, std::string form);
  void OnFrameBegin() override;

  CookieJar& cookies() { return cookies_; }
  size_t inFlight() const { return promises_.size(); }

 private:
  struct Job {
    std::uint64_t id;
    std::string url;
    std::optional<std::string> form;  // a POST's body; a GET without
  };
  struct Done {
    std::uint64_t id;
    HttpResult result;
  };
  Future<HttpResult> Enqueue(Job job);
  void WorkerLoop();
  HttpResult Fetch(const Job& job);

  CookieJar cookies_;
  std::map<std::uint64_t, Promise<HttpResult>> promises_;  // main thread only
  std::uint64_t nextId_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::vector<Done> done_;
  HttpClientSettings settings_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace zv
