/*
 * Exercises the application log through its record in memory, its file and its channels. A Log is
 * built from LogSettings, lines enter through it or through a named LogChannel, pass one shared
 * level filter, and can then be read back with Records and Contains or from the file. Each test
 * builds its own Log, so nothing carries over except files on disk, which the tests remove
 * themselves.
 */
#include "platform/log/log.h"

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zv {
namespace {

// Keeps the console silent and lets everything from Debug up through, so a test that expects a
// line to be dropped has to raise the level itself.
LogSettings Quiet(std::size_t capacity = 100) {
  LogSettings s;
  s.console = false;
  s.memoryCapacity = capacity;
  s.level = LogLevel::Debug;
  return s;
}

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Log, MemoryRecordKeepsLevelChannelAndTextInOrder) {
  Log log(Quiet());
  log.Info("first");
  log.Channel("store").Warn("second");
  // The text is data and not a format string: the braces have to survive, although no argument
  // belongs to them.
  log.Error("third {} stays literal");

  const auto records = log.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].level, LogLevel::Info);
  EXPECT_EQ(records[0].channel, "zorvanes");
  EXPECT_EQ(records[0].text, "first");
  EXPECT_EQ(records[1].level, LogLevel::Warn);
  EXPECT_EQ(records[1].channel, "store");
  EXPECT_EQ(records[2].text, "third {} stays literal");
  EXPECT_TRUE(log.Contains("second"));
  EXPECT_FALSE(log.Contains("fourth"));

  log.ClearRecords();
  EXPECT_TRUE(log.Records().empty());
}

TEST(Log, LevelFiltersEveryChannelIncludingLaterOnes) {
  Log log(Quiet());
  // One channel is taken before the level changes and one after, since both have to obey the new
  // level.
  LogChannel early = log.Channel("net");
  log.SetLevel(LogLevel::Warn);
  LogChannel late = log.Channel("http");
  log.Info("main info");
  early.Info("net info");
  late.Debug("http debug");
  early.Warn("net warn");
  late.Error("http error");
  // Off is a threshold and not a level for messages, so a line written with it leaves no record.
  log.Write(LogLevel::Off, "never");

  const auto records = log.Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "net warn");
  EXPECT_EQ(records[1].text, "http error");
  EXPECT_EQ(log.level(), LogLevel::Warn);
}

TEST(Log, SameChannelNameGivesTheSameChannel) {
  Log log(Quiet());
  // This compares addresses and not text: both requests have to reach the same stored name, not
  // two equal copies.
  EXPECT_EQ(&log.Channel("a").name(), &log.Channel("a").name());
  EXPECT_EQ(log.Main().name(), "zorvanes");
}

TEST(Log, MemoryRecordIsBoundedToTheNewestLines) {
  Log log(Quiet(3));
  for (int i = 0; i < 5; ++i) log.Info("line " + std::to_string(i));
  const auto records = log.Records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records.front().text, "line 2");
  EXPECT_EQ(records.back().text, "line 4");
}

TEST(Log, SecretsAreMaskedBeforeAnySink) {
  const auto file = std::filesystem::path(::testing::TempDir()) / "zv_log_redact.log";
  // The file sink appends, so a file left by an earlier run would mix its lines into this check.
  std::filesystem::remove(file);
  LogSettings s = Quiet();
  s.file = file;
  {
    // The log lives only in this inner block, so it is destroyed, and its file written out and
    // closed, before the text is read.
    Log log(s);
    log.Error("UserLogin_LoginUser Error : GET /Login.php?Username=bob&Password=hunter2 failed");
  }
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("Username=bob&Password=***"), std::string::npos) << text;
  EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
  std::filesystem::remove(file);
}

TEST(Log, FileSinkAppendsAcrossRuns) {
  const auto file = std::filesystem::path(::testing::TempDir()) / "zv_log_append" / "app.log";
  // The parent folder goes too, so the first pass also shows that the log creates a missing folder
  // for its file.
  std::filesystem::remove_all(file.parent_path());
  for (const char* line : {"run one", "run two"}) {
    LogSettings s = Quiet();
    s.file = file;
    Log log(s);
    EXPECT_TRUE(log.fileOpen());
    log.Info(line);
  }
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("[zorvanes] [info] run one"), std::string::npos) << text;
  EXPECT_NE(text.find("run two"), std::string::npos) << text;
  std::filesystem::remove_all(file.parent_path());
}

TEST(Log, UnopenableFileIsReportedAndLoggingGoesOn) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "zv_log_dir_as_file";
  std::filesystem::create_directories(dir);
  LogSettings s = Quiet();
  s.file = dir;  // a directory cannot be opened as the log file
  Log log(s);
  EXPECT_FALSE(log.fileOpen());
  // The failure is reported in the log's own memory record, and the constructor does not throw.
  EXPECT_TRUE(log.Contains("Log file could not be opened"));
  log.Info("still here");
  EXPECT_TRUE(log.Contains("still here"));
  std::filesystem::remove_all(dir);
}

TEST(Log, TwoLogsShareNothingAndNeitherRegistersGlobally) {
  LogSettings a = Quiet();
  a.name = "app_a";
  LogSettings b = Quiet();
  b.name = "app_b";
  Log first(a);
  Log second(b);
  first.Info("only in a");
  second.Channel("net").Info("only in b");
  EXPECT_TRUE(first.Contains("only in a"));
  EXPECT_FALSE(first.Contains("only in b"));
  EXPECT_FALSE(second.Contains("only in a"));
  // spdlog's registry is shared by the whole process and refuses a second logger with the same
  // name, so two logs that each have a "net" channel would collide there.
  EXPECT_EQ(spdlog::get("app_a"), nullptr);
  EXPECT_EQ(spdlog::get("net"), nullptr);
}

TEST(Log, MemoryRecordCanBeSwitchedOff) {
  // A capacity of 0 keeps no records at all; it does not mean unlimited.
  Log log(Quiet(0));
  log.Error("nothing kept");
  EXPECT_TRUE(log.Records().empty());
}

TEST(LogLevelNames, RoundTrip) {
  for (LogLevel l : {LogLevel::Trace, LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error,
                     LogLevel::Critical, LogLevel::Off}) {
    EXPECT_EQ(ParseLogLevel(LogLevelName(l)), l);
  }
  EXPECT_EQ(LogLevelName(LogLevel::Warn), "warn");
  // Parsing accepts only the exact lower-case names, and anything else gives no value.
  EXPECT_EQ(ParseLogLevel("WARN"), std::nullopt);
  EXPECT_EQ(ParseLogLevel(""), std::nullopt);
}

}  // namespace
}  // namespace zv
