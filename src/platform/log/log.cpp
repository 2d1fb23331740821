/*
 * Builds one set of sinks per Log and shares it among named spdlog loggers, made on first use. A
 * message passes the channel's level check, then RedactSecrets, then the logger, which hands it to
 * whichever of the console, memory and file sinks were set up. The constructor fills the sink list
 * before its first Find, because a logger copies the list when it is made. Entries stay in the map
 * until the Log dies, so the raw pointers held by LogChannel remain valid that long. channelsMutex
 * guards the map and the current level.
 */
#include "platform/log/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include "platform/log/redact.h"

namespace zv {
namespace {

// Indexed by the LogLevel value, so the order here must follow the enum.
constexpr std::array<std::string_view, 7> kLevelNames = {"trace", "debug", "info",    "warn",
                                                         "error", "critical", "off"};
constexpr const char* kLinePattern = "[%H:%M:%S.%e] [%n] [%l] %v";

spdlog::level::level_enum ToSpd(LogLevel level) {
  return static_cast<spdlog::level::level_enum>(static_cast<int>(level));
}
LogLevel FromSpd(spdlog::level::level_enum level) { return static_cast<LogLevel>(static_cast<int>(level)); }

// Keeps the newest lines so tests and the debug view can read what was logged.
class MemorySink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit MemorySink(std::size_t capacity) : capacity_(capacity) {}

  std::vector<LogRecord> Records() const {
    std::lock_guard lock(recordsMutex_);
    return {records_.begin(), records_.end()};
  }
  void Clear() {
    std::lock_guard lock(recordsMutex_);
    records_.clear();
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    std::lock_guard lock(recordsMutex_);
    // The capacity must be above 0, which the Log constructor checks before making this sink; at 0
    // the first line would pop an empty deque.
    if (records_.size() == capacity_) records_.pop_front();
    records_.push_back({FromSpd(msg.level), std::string(msg.logger_name.data(), msg.logger_name.size()),
                        std::string(msg.payload.data(), msg.payload.size())});
  }
  void flush_() override {}

 private:
  const std::size_t capacity_;
  // base_sink holds its own mutex around sink_it_, but Records and Clear do not go through it, so
  // the deque needs a separate lock.
  mutable std::mutex recordsMutex_;
  std::deque<LogRecord> records_;
};

}  // namespace

// ToSpd and FromSpd cast by number, so a level added or removed ahead of Off on one side only must
// stop the build.
static_assert(static_cast<int>(LogLevel::Off) == spdlog::level::off, "levels map one to one");
static_assert(static_cast<int>(LogLevel::Warn) == spdlog::level::warn, "levels map one to one");

struct LogChannel::Entry {
  std::string name;
  std::shared_ptr<spdlog::logger> logger;
};

struct Log::Impl {
  LogSettings settings;
  std::vector<spdlog::sink_ptr> sinks;
  std::shared_ptr<MemorySink> memory;
  bool fileOpen = true;
  mutable std::mutex channelsMutex;
  std::map<std::string, std::unique_ptr<LogChannel::Entry>, std::less<>> channels;
  LogChannel::Entry* main = nullptr;

  // Searching and inserting under one lock gives two threads that ask for the same new name the
  // same entry.
  LogChannel::Entry* Find(std::string_view name) {
    std::lock_guard lock(channelsMutex);
    auto it = channels.find(name);
    if (it != channels.end()) return it->second.get();
    // Built directly, never through spdlog's registry, so two apps in one process share nothing.
    auto logger = std::make_shared<spdlog::logger>(std::string(name), sinks.begin(), sinks.end());
    // Read under the lock that SetLevel also takes, so a channel made during a level change still
    // ends up with the new level.
    logger->set_level(ToSpd(settings.level));
    // Lines below warn may wait in the file buffer until Flush or a later warning pushes them out.
    logger->flush_on(spdlog::level::warn);
    logger->set_error_handler([](const std::string& err) { std::fprintf(stderr, "log: %s\n", err.c_str()); });
    auto entry = std::make_unique<LogChannel::Entry>(LogChannel::Entry{std::string(name), std::move(logger)});
    auto* raw = entry.get();
    channels.emplace(std::string(name), std::move(entry));
    return raw;
  }
};

std::string_view LogLevelName(LogLevel level) {
  const auto i = static_cast<std::size_t>(level);
  return i < kLevelNames.size() ? kLevelNames[i] : std::string_view{};
}

std::optional<LogLevel> ParseLogLevel(std::string_view name) {
  // The match is exact, case included: "warn" parses, "WARN" gives nullopt.
  for (std::size_t i = 0; i < kLevelNames.size(); ++i) {
    if (kLevelNames[i] == name) return static_cast<LogLevel>(i);
  }
  return std::nullopt;
}

void LogChannel::Write(LogLevel level, std::string_view message) const {
  // Filtering before redaction spares dropped messages the masking work. Off needs its own test:
  // as the highest value it would pass any threshold in should_log.
  if (level == LogLevel::Off || !entry_->logger->should_log(ToSpd(level))) return;
  const std::string clean = RedactSecrets(message);
  // Passed as a plain string view, not as a format string, so braces in a message are printed as
  // they stand.
  entry_->logger->log(ToSpd(level), spdlog::string_view_t(clean.data(), clean.size()));
}

const std::string& LogChannel::name() const { return entry_->name; }

Log::Log(LogSettings settings) : impl_(std::make_unique<Impl>()) {
  impl_->settings = std::move(settings);
  const LogSettings& s = impl_->settings;
  if (s.console) {
    auto console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    console->set_pattern(kLinePattern);
    impl_->sinks.push_back(std::move(console));
  }
  if (s.memoryCapacity > 0) {
    impl_->memory = std::make_shared<MemorySink>(s.memoryCapacity);
    impl_->sinks.push_back(impl_->memory);
  }
  std::string fileError;
  if (!s.file.empty()) {
    try {
      // The false argument means append, so lines from earlier runs stay in the file.
      auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(s.file.string(), false);
      file->set_pattern(kLinePattern);
      impl_->sinks.push_back(std::move(file));
    } catch (const spdlog::spdlog_ex& e) {
      // A failed open does not stop the Log. The reason is kept until the main channel exists and
      // can report it to the remaining sinks.
      impl_->fileOpen = false;
      fileError = e.what();
    }
  }
  impl_->main = impl_->Find(s.name);
  if (!impl_->fileOpen) Main().Error("Log file could not be opened, logging without it: " + fileError);
}

Log::~Log() {
  if (impl_) Flush();
}

LogChannel Log::Channel(std::string_view name) { return LogChannel(impl_->Find(name)); }
LogChannel Log::Main() { return LogChannel(impl_->main); }

void Log::Write(LogLevel level, std::string_view message) { Main().Write(level, message); }

void Log::SetLevel(LogLevel level) {
  std::lock_guard lock(impl_->channelsMutex);
  impl_->settings.level = level;
  for (auto& [name, entry] : impl_->channels) entry->logger->set_level(ToSpd(level));
}

LogLevel Log::level() const {
  std::lock_guard lock(impl_->channelsMutex);
  return impl_->settings.level;
}

bool Log::fileOpen() const { return impl_->fileOpen; }

void Log::Flush() {
  std::lock_guard lock(impl_->channelsMutex);
  for (auto& [name, entry] : impl_->channels) entry->logger->flush();
}

std::vector<LogRecord> Log::Records() const {
  // Without a memory sink the record reads as empty, so Contains then returns false for every
  // fragment.
  return impl_->memory ? impl_->memory->Records() : std::vector<LogRecord>{};
}

bool Log::Contains(std::string_view fragment) const {
  for (const LogRecord& r : Records()) {
    if (r.text.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void Log::ClearRecords() {
  if (impl_->memory) impl_->memory->Clear();
}

}  // namespace zv
