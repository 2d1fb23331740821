#include "realtime/backend/match_record_poster.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zv::realtime {

namespace {
size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }
}  // namespace

MatchRecordPoster::MatchRecordPoster(std::string backendUrl, server::MatchChannel channel, Options options)
    : url_(std::move(backendUrl) + server::MatchChannel::kPath), channel_(std::move(channel)), options_(options) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  thread_ = std::thread([this] { Run(); });
}

MatchRecordPoster::~MatchRecordPoster() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  curl_global_cleanup();
}

void MatchRecordPoster::Deliver(std::string recordJson) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= options_.maxQueued) {
      ++failed_;
      return;
    }
    queue_.push_back(std::move(recordJson));
  }
  wake_.notify_one();
}

MatchRecordPoster::Outcome MatchRecordPoster::Post(const std::string& body) const {
  CURL* c = curl_easy_init();
  if (!c) return Outcome::Retry;
  const std::int64_t now = std::time(nullptr);
  const std::string nonce = server::MatchChannel::NewNonce();
  curl_slist* headers = nullptr;
  const std::string lines[] = {
      "Content-Type: application/json",
      std::string(server::MatchChannel::kTimeHeader) + ": " + std::to_string(now),
      std::string(server::MatchChannel::kNonceHeader) + ": " + nonce,
      std::string(server::MatchChannel::kMacHeader) + ": " + channel_.Sign(now, nonce, body),
  };
  for (const std::string& l : lines) headers = curl_slist_append(headers, l.c_str());
  curl_easy_setopt(c, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options_.timeoutMs);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Discard);
  const CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(c);
  if (rc != CURLE_OK || status >= 500 || status == 0) return Outcome::Retry;
  if (status == 200) return Outcome::Taken;
  std::fprintf(stderr, "zorvanes-realtime: the backend refused a match record (HTTP %ld)\n", status);
  return Outcome::Refused;
}

void MatchRecordPoster::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;
    std::string body = std::move(queue_.front());
    queue_.pop_front();
    const bool lastChance = stopping_;
    lock.unlock();
    Outcome outcome = Outcome::Retry;
    double wait = options_.firstRetrySeconds;
    for (int attempt = 0; attempt < (lastChance ? 1 : options_.attempts); ++attempt) {
      outcome = Post(body);
      if (outcome != Outcome::Retry) break;
      std::unique_lock pause(mutex_);
      if (wake_.wait_for(pause, std::chrono::duration<double>(wait), [this] { return stopping_; })) break;
      wait *= 2;
    }
    if (outcome == Outcome::Taken) {
      ++delivered_;
    } else {
      ++failed_;
      std::fprintf(stderr, "zorvanes-realtime: a match record was not delivered\n");
    }
    lock.lock();
  }
}

}  // namespace zv::realtime
