/*
 * Runs the outbox on one worker thread. Loop calls DeliverDue, which claims due mails one at a
 * time and hands each to Deliver, which sends it and records the outcome in the store; Loop then
 * sleeps until the time it got back. The mutex guards only stop_ and notified_, while the pause
 * and the session failure count belong to the worker alone and need no lock. Stopping has to reach
 * the worker both asleep and inside a send, hence a condition variable and a pipe.
 */
#include "web/core/mail_sender.h"

#include <fcntl.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <algorithm>

namespace zv::web {
namespace {

// A session waits for about this many replies; the claim on a mail outlasts them all.
constexpr std::int64_t kRepliesPerSession = 12;
// Added to the waits for replies: a timeout of 10 s gives a lease of 12 * 10 + 60 = 180 s.
constexpr std::int64_t kLeaseMarginSeconds = 60;
// Doubling stops long before the delay could overflow.
constexpr std::int64_t kMaxDoublings = 20;

}  // namespace

MailSender::MailSender(GameStore& store, SmtpClient client, MailSenderOptions options)
    : store_(store),
      client_(std::move(client)),
      options_(options),
      leaseSeconds_(kRepliesPerSession * client_.settings().timeout.count() + kLeaseMarginSeconds) {
  const auto& from = client_.settings().from;
  // Without an "@", rfind returns npos, and npos + 1 wraps to 0, so the whole string is taken.
  messageIdDomain_ = from.substr(from.rfind('@') + 1);
  if (pipe2(cancelPipe_, O_CLOEXEC) != 0) throw std::runtime_error("cannot create the mail sender's pipe");
}

MailSender::~MailSender() {
  Stop();
  for (int fd : cancelPipe_) {
    if (fd >= 0) close(fd);
  }
}

void MailSender::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
}

// Sets the flag before writing the byte, so that when Send returns early, Deliver already sees
// stopping() as true. A second call returns at once, which lets the destructor call it after an
// explicit Stop.
void MailSender::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stop_) return;
    stop_ = true;
  }
  wake_.notify_all();
  const char byte = 1;
  (void)!write(cancelPipe_[1], &byte, 1);
  if (thread_.joinable()) thread_.join();
}

void MailSender::Notify() {
  {
    std::lock_guard lock(mutex_);
    // The flag outlasts the wake-up: a call made while a delivery runs makes the next wait return
    // immediately.
    notified_ = true;
  }
  wake_.notify_all();
}

bool MailSender::stopping() {
  std::lock_guard lock(mutex_);
  return stop_;
}

// With the default options, 0 failures give 30 s, 1 gives 60 s, 6 give 1920 s, and 7 give 3840 s,
// cut to 3600 s.
std::int64_t MailSender::RetryDelay(std::int64_t failures) const {
  std::int64_t delay = options_.retryDelay.count();
  for (std::int64_t i = 0; i < std::min(failures, kMaxDoublings) && delay < options_.maxRetryDelay.count(); ++i) {
    delay *= 2;
  }
  return std::min(delay, options_.maxRetryDelay.count());
}

void MailSender::Loop() {
  spdlog::info("mail delivery through {}:{}", client_.settings().host, client_.settings().port);
  for (;;) {
    std::int64_t next = 0;
    try {
      next = DeliverDue();
    } catch (const std::exception& e) {
      spdlog::error("mail delivery: {}", e.what());
      next = store_.Now() + options_.pollInterval.count();
    }
    // A time already past becomes no wait, and a distant one is cut to the poll interval.
    const std::int64_t wait = std::clamp<std::int64_t>(next - store_.Now(), 0, options_.pollInterval.count());
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(wait), [this] { return stop_ || notified_; });
    if (stop_) return;
    notified_ = false;
  }
}

std::int64_t MailSender::DeliverDue() {
  for (;;) {
    const std::int64_t now = store_.Now();
    // Checked before the store is asked, so a Notify cannot shorten the pause.
    if (now < pausedUntil_) return pausedUntil_;
    auto due = store_.NextMailDue();
    if (!due) return now + options_.pollInterval.count();
    if (*due > now) return *due;
    auto mail = store_.ClaimDueMail(leaseSeconds_);
    if (!mail) return now + options_.pollInterval.count();  // another server took it
    if (stopping()) {
      // Gives the claim back as due now; otherwise the mail would stay claimed until its lease ran
      // out.
      store_.DeferMail(mail->id, now, "interrupted by shutdown");
      return now;
    }
    Deliver(*mail);
    if (stopping()) return now;
  }
}

void MailSender::Deliver(const MailItem& item) {
  MailMessage message{client_.settings().from, item.to, item.subject, item.body, item.createdAt,
                      // The same id on every attempt lets a receiver drop a duplicate.
                      "zv." + std::to_string(item.createdAt) + "." + std::to_string(item.id) + "@" + messageIdDomain_};
  const SmtpOutcome outcome = client_.Send(message, cancelPipe_[0]);
  const std::int64_t now = store_.Now();
  switch (outcome.kind) {
    case SmtpOutcome::Kind::Sent:
      sessionFailures_ = 0;
      store_.MarkMailSent(item.id);
      spdlog::info("mail {} sent ({})", item.id, outcome.detail);
      return;
    case SmtpOutcome::Kind::Permanent:
      sessionFailures_ = 0;
      store_.MarkMailFailed(item.id, outcome.detail);
      spdlog::warn("mail {} refused, not retried: {}", item.id, outcome.detail);
      return;
    case SmtpOutcome::Kind::Temporary:
      break;
  }
  // Comes before the failure accounting, because a session cut off by Stop says nothing about the
  // server or the mail.
  if (stopping()) {
    store_.DeferMail(item.id, now, "interrupted by shutdown");
    return;
  }
  if (outcome.sessionFailed) {
    // The count is raised after use, so the first failed session pauses for the base delay. This
    // pause holds back all mail, while the delay further down follows this mail's own attempts.
    pausedUntil_ = now + RetryDelay(sessionFailures_++);
  } else {
    sessionFailures_ = 0;
  }
  // Age is tested only after a failed attempt, so even an old mail is tried once.
  if (now - item.createdAt >= options_.giveUpAfter.count()) {
    store_.MarkMailFailed(item.id, "gave up: " + outcome.detail);
    spdlog::warn("mail {} given up after {} attempts: {}", item.id, item.attempts + 1, outcome.detail);
    return;
  }
  const std::int64_t retryAt = now + RetryDelay(item.attempts);
  store_.DeferMail(item.id, retryAt, outcome.detail);
  spdlog::warn("mail {} not sent, retry in {} s: {}", item.id, retryAt - now, outcome.detail);
}

}  // namespace zv::web
