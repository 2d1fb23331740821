/*
 * Gives a test its own empty directory and a log without console output, made in SetUp and removed
 * in TearDown, plus helpers for whole files.
 */
#pragma once
// A fresh profile folder and a quiet log for each test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/log/log.h"

namespace zv::testing {

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadFileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFileText(const std::filesystem::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    // Parameterized test names contain slashes, which would otherwise turn into nested folders.
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = std::filesystem::path(::testing::TempDir()) / ("zv_store_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    log_ = MakeLog();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::unique_ptr<Log> MakeLog() {
    LogSettings s;
    s.console = false;
    s.level = LogLevel::Trace;
    return std::make_unique<Log>(s);
  }

  std::filesystem::path dir_;
  std::unique_ptr<Log> log_;
};

}  // namespace zv::testing
