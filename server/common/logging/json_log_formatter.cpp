#include "common/logging/json_log_formatter.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include <spdlog/details/log_msg.h>

namespace zv::server {

void AppendJsonEscaped(std::string& out, std::string_view text) {
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

void JsonLogFormatter::format(const spdlog::details::log_msg& msg, spdlog::memory_buf_t& dest) {
  using namespace std::chrono;
  auto since = msg.time.time_since_epoch();
  std::time_t seconds = duration_cast<std::chrono::seconds>(since).count();
  auto millis = duration_cast<milliseconds>(since).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, int(millis));
  auto level = spdlog::level::to_string_view(msg.level);

  std::string line = "{\"time\":\"";
  line += stamp;
  line += "\",\"level\":\"";
  line.append(level.data(), level.size());
  line += "\",\"logger\":\"";
  AppendJsonEscaped(line, std::string_view(msg.logger_name.data(), msg.logger_name.size()));
  line += "\",\"thread\":" + std::to_string(msg.thread_id) + ",\"msg\":\"";
  AppendJsonEscaped(line, std::string_view(msg.payload.data(), msg.payload.size()));
  line += "\"}\n";
  dest.append(line.data(), line.data() + line.size());
}

std::unique_ptr<spdlog::formatter> JsonLogFormatter::clone() const { return std::make_unique<JsonLogFormatter>(); }

}  // namespace zv::server
