// Structured logs: every line the web backend writes with --log-json is one JSON object that
// a collector can read, whatever the message holds.
#include <array>
#include <cstdio>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spdlog/details/log_msg.h>

#include "common/logging/json_log_formatter.h"

namespace {

std::string Format(std::string_view message, spdlog::level::level_enum level = spdlog::level::warn) {
  zv::server::JsonLogFormatter formatter;
  spdlog::details::log_msg msg(spdlog::source_loc{}, "web", level, message);
  spdlog::memory_buf_t out;
  formatter.format(msg, out);
  return std::string(out.data(), out.size());
}

TEST(JsonLog, EveryMessageBecomesOneObjectOnOneLine) {
  const std::string messages[] = {
      "plain",
      "quotes \" and backslash \\ inside",
      "new\nline and tab\t and return\r",
      std::string("control \x01 and \x1f and delete \x7f"),
      "non-ASCII: Zorvanès ☃",
      "",
  };
  for (const auto& m : messages) {
    auto line = Format(m);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "more than one line for: " << m;
    auto object = nlohmann::json::parse(line);
    EXPECT_EQ(object["msg"], m);
    EXPECT_EQ(object["level"], "warning");
    EXPECT_EQ(object["logger"], "web");
    EXPECT_TRUE(object["thread"].is_number_integer());
    // 2027-01-04T17:46:54.549Z
    std::string time = object["time"];
    EXPECT_EQ(time.size(), 24u) << time;
    EXPECT_EQ(time.back(), 'Z');
  }
}

TEST(JsonLog, TheWebBackendWritesOnlyJsonLinesWithTheFlag) {
  std::string db = ::testing::TempDir() + "zv-json-log-" + std::to_string(::getpid()) + ".db";
  // The server stops itself after two seconds; its log is all that is read.
  std::string command = "timeout -s TERM 2 " + std::string(ZV_WEB_EXE) + " --listen 127.0.0.1:0 --db sqlite:" + db +
                        " --pwhash-cost min --log-level debug --log-json 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 4096> buf{};
  int lines = 0;
  std::string all;
  while (std::fgets(buf.data(), buf.size(), pipe)) {
    std::string line = buf.data();
    all += line;
    ++lines;
    auto object = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(object.is_discarded()) << "not JSON: " << line;
    if (!object.is_discarded()) EXPECT_TRUE(object.contains("msg") && object.contains("level")) << line;
  }
  ::pclose(pipe);
  std::remove(db.c_str());
  std::remove((db + "-wal").c_str());
  std::remove((db + "-shm").c_str());
  EXPECT_GE(lines, 2) << all;  // serving ..., stopping on signal ...
  EXPECT_NE(all.find("stopping on signal"), std::string::npos) << all;
}

}  // namespace
