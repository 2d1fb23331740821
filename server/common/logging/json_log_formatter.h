// Log lines as one JSON object each, for log collectors: time (UTC, ISO 8601 with
// milliseconds), level, logger, thread and message.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <spdlog/formatter.h>

namespace zv::server {

class JsonLogFormatter : public spdlog::formatter {
 public:
  void format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) override;
  std::unique_ptr<spdlog::formatter> clone() const override;
};

// `text` as the contents of a JSON string (quotes, backslashes and control characters escaped).
void AppendJsonEscaped(std::string& out, std::string_view text);

}  // namespace zv::server
