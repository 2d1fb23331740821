#include "platform/http/http_client.h"

#include <httplib.h>

#include <charconv>

namespace zv {
namespace {

// Two requests at once: a slow reply does not hold up every other screen.
constexpr int kWorkers = 2;

struct ParsedUrl {
  bool https = false;
  std::string origin;  // scheme://host:port
  std::string host;
  std::string target;  // path and query
};

bool ParseUrl(const std::string& url, ParsedUrl& out) {
  std::string rest;
  if (url.rfind("https://", 0) == 0) {
    out.https = true;
    rest = url.substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    rest = url.substr(7);
  } else {
    return false;
  }
  size_t slash = rest.find('/');
  std::string authority = rest.substr(0, slash);
  out.target = slash == std::string::npos ? "/" : rest.substr(slash);
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  size_t colon = authority.rfind(':');
  // The host leaves out the port and serves as the cookie key, so ports of one host share cookies.
  out.host = colon == std::string::npos ? authority : authority.substr(0, colon);
  out.origin = (out.https ? "https://" : "http://") + authority;
  return !out.host.empty();
}

std::string Trimmed(std::string s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

std::string ReasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 414: return "URI Too Long";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

}  // namespace

void CookieJar::Store(const std::string& host, const std::string& setCookie) {
  size_t semi = setCookie.find(';');
  std::string pair = Trimmed(setCookie.substr(0, semi));
  size_t eq = pair.find('=');
  // A cookie without '=' or with an empty name is ignored.
  if (eq == std::string::npos || eq == 0) return;
  std::string name = pair.substr(0, eq);
  Cookie c{pair.substr(eq + 1), "/", false};
  bool remove = false;
  size_t pos = semi;
  // Each round reads the attribute between the semicolon at pos and the next one, or the end of
  // the text.
  while (pos != std::string::npos) {
    size_t next = setCookie.find(';', pos + 1);
    std::string attr = Trimmed(setCookie.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
    std::string lower = attr;
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == "secure") {
      c.secure = true;
    } else if (lower.rfind("path=", 0) == 0) {
      // Taken from attr, not lower, because paths are case-sensitive.
      c.path = attr.substr(5);
    } else if (lower.rfind("max-age=", 0) == 0) {
      // from_chars leaves age alone when it cannot read a number, so a malformed Max-Age keeps the
      // cookie.
      long age = 1;
      std::string v = attr.substr(8);
      std::from_chars(v.data(), v.data() + v.size(), age);
      remove = age <= 0;
    }
    pos = next;
  }
  std::lock_guard lock(mutex_);
  if (remove) {
    byHost_[host].erase(name);
  } else {
    byHost_[host][name] = std::move(c);
  }
}

std::string CookieJar::HeaderFor(const std::string& host, const std::string& path, bool https) const {
  std::lock_guard lock(mutex_);
  auto it = byHost_.find(host);
  if (it == byHost_.end()) return {};
  std::string header;
  for (const auto& [name, c] : it->second) {
    // A secure cookie is held back from plain http requests.
    if (c.secure && !https) continue;
    // A cookie with path "/game" goes out with "/game/list" but not with "/".
    if (path.compare(0, c.path.size(), c.path) != 0) continue;
    if (!header.empty()) header += "; ";
    header += name + "=" + c.value;
  }
  return header;
}

void CookieJar::Clear() {
  std::lock_guard lock(mutex_);
  byHost_.clear();
}

HttpClient::HttpClient(App&) {
  // Started in the constructor body, when all the members the threads use already exist.
  for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a worker cannot miss it between testing its condition and going to
    // sleep. Queued jobs are dropped, but join still waits for requests already running.
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  for (auto& w : workers_) w.join();
}

void HttpClient::Configure(HttpClientSettings settings) {
  std::lock_guard lock(mutex_);
  settings_ = std::move(settings);
}

Future<HttpResult> HttpClient::Get(std::string url) { return Enqueue({0, std::move(url), std::nullopt}); }

Future<HttpResult> HttpClient::Post(std::string url, std::string form) {
  return Enqueue({0, std::move(url), std::move(form)});
}

Future<HttpResult> HttpClient::Enqueue(Job job) {
  job.id = ++nextId_;
  Promise<HttpResult> promise;
  auto future = promise.future();
  promises_.emplace(job.id, std::move(promise));
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
  return future;
}

void HttpClient::OnFrameBegin() {
  std::vector<Done> done;
  {
    std::lock_guard lock(mutex_);
    // Swapping empties done_ quickly, so no promise is fulfilled while the lock is held.
    done.swap(done_);
  }
  for (auto& d : done) {
    auto it = promises_.find(d.id);
    if (it == promises_.end()) continue;
    // Moved out and erased before Set, so code that runs from Set may call Get and change
    // promises_.
    Promise<HttpResult> promise = std::move(it->second);
    promises_.erase(it);
    promise.Set(std::move(d.result));
  }
}

void HttpClient::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    HttpResult result = Fetch(job);
    std::lock_guard lock(mutex_);
    done_.push_back({job.id, std::move(result)});
  }
}

HttpResult HttpClient::Fetch(const Job& job) {
  HttpResult result;
  ParsedUrl u;
  if (!ParseUrl(job.url, u)) {
    result.error = "Malformed URL";
    return result;
  }
  HttpClientSettings s;
  {
    std::lock_guard lock(mutex_);
    s = settings_;
  }
  httplib::Client client(u.origin);
  client.set_connection_timeout(s.connectTimeoutSeconds, 0);
  client.set_read_timeout(s.readTimeoutSeconds, 0);
  client.set_follow_location(false);
  if (u.https) {
    client.enable_server_certificate_verification(s.verifyCertificates);
    if (!s.caFile.empty()) client.set_ca_cert_path(s.caFile.c_str());
  }
  httplib::Headers headers;
  std::string path = u.target.substr(0, u.target.find('?'));
  std::string cookie = cookies_.HeaderFor(u.host, path, u.https);
  if (!cookie.empty()) headers.emplace("Cookie", cookie);
  auto res = job.form ? client.Post(u.target.c_str(), headers, *job.form, "application/x-www-form-urlencoded")
                      : client.Get(u.target.c_str(), headers);
  if (!res) {
    result.error = httplib::to_string(res.error());
    return result;
  }
  for (auto [it, end] = res->headers.equal_range("Set-Cookie"); it != end; ++it) cookies_.Store(u.host, it->second);
  result.status = res->status;
  result.text = std::move(res->body);
  if (res->status >= 400) result.error = "HTTP/1.1 " + std::to_string(res->status) + " " + ReasonPhrase(res->status);
  return result;
}

}  // namespace zv
