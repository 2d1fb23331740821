#pragma once
// The app's log: one `Log` per App, writing to the console, an optional file and a bounded
// in-memory record that tests and the in-game debug view read.
//
// Never pass passwords, tokens or other secrets to it. Every message is also run through
// RedactSecrets (platform/log/redact.h) before it reaches a sink, as a last line of defence
// for addresses and replies that carry such values.
//
// spdlog stays behind the implementation: including this header does not pull it in.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

enum class LogLevel : std::uint8_t { Trace, Debug, Info, Warn, Error, Critical, Off };

// "trace", "debug", "info", "warn", "error", "critical", "off".
std::string_view LogLevelName(LogLevel level);
std::optional<LogLevel> ParseLogLevel(std::string_view name);

struct LogSettings {
  std::string name = "zorvanes";  // the main channel's name
  LogLevel level = LogLevel::Info;
  bool console = true;            // coloured lines on stderr; stdout stays free for tool output
  std::filesystem::path file;     // empty: no file sink
  std::size_t memoryCapacity = 2000;  // newest lines kept in memory; 0 switches the record off
};

// One line as the memory record keeps it: the message after redaction, without time stamp.
struct LogRecord {
  LogLevel level = LogLevel::Info;
  std::string channel;
  std::string text;
};

class Log;

// A named view on a Log (for example "store" or "net"); writes to the same sinks.
// Valid as long as its Log lives.
class LogChannel {
 public:
  void Write(LogLevel level, std::string_view message) const;
  void Trace(std::string_view message) const { Write(LogLevel::Trace, message); }
  void Debug(std::string_view message) const { Write(LogLevel::Debug, message); }
  void Info(std::string_view message) const { Write(LogLevel::Info, message); }
  void Warn(std::string_view message) const { Write(LogLevel::Warn, message); }
  void Error(std::string_view message) const { Write(LogLevel::Error, message); }
  void Critical(std::string_view message) const { Write(LogLevel::Critical, message); }
  const std::string& name() const;

 private:
  friend class Log;
  struct Entry;
  explicit LogChannel(Entry* entry) : entry_(entry) {}
  Entry* entry_;
};

class Log {
 public:
  explicit Log(LogSettings settings = {});
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // The channel of that name, made on first use; the main channel is settings.name.
  LogChannel Channel(std::string_view name);
  LogChannel Main();

  void Write(LogLevel level, std::string_view message);
  void Trace(std::string_view message) { Write(LogLevel::Trace, message); }
  void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
  void Info(std::string_view message) { Write(LogLevel::Info, message); }
  void Warn(std::string_view message) { Write(LogLevel::Warn, message); }
  void Error(std::string_view message) { Write(LogLevel::Error, message); }
  void Critical(std::string_view message) { Write(LogLevel::Critical, message); }

  // Applies to every channel, present and future.
  void SetLevel(LogLevel level);
  LogLevel level() const;

  // False when a file was asked for and could not be opened (the reason is logged).
  bool fileOpen() const;
  void Flush();

  // The memory record, oldest first.
  std::vector<LogRecord> Records() const;
  bool Contains(std::string_view fragment) const;
  void ClearRecords();

 private:
  friend class LogChannel;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zv
