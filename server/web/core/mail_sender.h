#pragma once
// Delivers the outbox in the background: one thread that wakes when a mail is queued and
// every few seconds, sends each due mail over SMTP and records the outcome. HTTP request
// threads never wait for it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "web/core/game_store.h"
#include "web/core/smtp_client.h"

namespace zv::web {

struct MailSenderOptions {
  // Also finds mail queued by another server on the same database, and retries that fell due.
  std::chrono::seconds pollInterval{5};
  // The first wait after a temporary failure; it doubles with each failure up to the maximum.
  std::chrono::seconds retryDelay{30};
  std::chrono::seconds maxRetryDelay{3600};
  // A mail that arrives after its temporary password expired is useless; the server sets
  // this to the password's lifetime.
  std::chrono::seconds giveUpAfter{30 * 60};
};

class MailSender {
 public:
  MailSender(GameStore& store, SmtpClient client, MailSenderOptions options);
  ~MailSender();
  MailSender(const MailSender&) = delete;
  MailSender& operator=(const MailSender&) = delete;

  void Start();
  // Aborts a session in progress; its mail stays queued.
  void Stop();
  // A mail was queued: deliver it now rather than at the next poll.
  void Notify();

 private:
  void Loop();
  // Sends what is due until nothing is or the server fails; returns when to look again.
  std::int64_t DeliverDue();
  void Deliver(const MailItem& mail);
  std::int64_t RetryDelay(std::int64_t failures) const;
  bool stopping();

  GameStore& store_;
  SmtpClient client_;
  MailSenderOptions options_;
  std::string messageIdDomain_;
  std::int64_t leaseSeconds_;
  std::int64_t pausedUntil_ = 0;  // after a failed session: the server gets a rest
  std::int64_t sessionFailures_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool notified_ = false;
  int cancelPipe_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace zv::web
