// Settings files: values reach the same options as flags, flags win, and a file that says
// something the server does not know stops it with the key named.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "common/config/toml_config.h"

namespace {

namespace fs = std::filesystem;

// The option kinds the servers use: a string, an int with a range, a double, a flag, a
// repeatable option and a subcommand's option.
struct Settings {
  std::string listen = "127.0.0.1:0";
  int maxPeers = 4000;
  double tickMs = 10;
  bool stats = false;
  std::vector<std::string> regions;
  int nodeWeight = 1;
};

struct Outcome {
  int code = -1;
  std::string error;
  Settings settings;
};

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zv-config-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& text) {
    auto path = (dir_ / "server.toml").string();
    std::ofstream(path) << text;
    return path;
  }

  static Outcome Parse(std::vector<std::string> args) {
    Outcome out;
    CLI::App cli{"test server"};
    cli.add_option("--listen", out.settings.listen);
    cli.add_option("--max-peers", out.settings.maxPeers)->check(CLI::Range(1, 4095));
    cli.add_option("--tick-ms", out.settings.tickMs);
    cli.add_flag("--stats", out.settings.stats);
    cli.add_option("--region", out.settings.regions);
    auto* node = cli.add_subcommand("node", "a node's settings")->configurable();
    node->add_option("--weight", out.settings.nodeWeight);
    cli.require_subcommand(0, 1);
    zv::server::AddConfigFile(cli);

    args.insert(args.begin(), "zorvanes-test");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The error text goes to stderr; capture it through a temporary file.
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    int saved = ::dup(::fileno(stderr));
    ::dup2(::fileno(capture), ::fileno(stderr));
    out.code = zv::server::ParseCommandLine(cli, static_cast<int>(argv.size()), argv.data());
    std::fflush(stderr);
    ::dup2(saved, ::fileno(stderr));
    ::close(saved);
    std::rewind(capture);
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), capture)) out.error += buf.data();
    std::fclose(capture);
    return out;
  }

  fs::path dir_;
};

TEST_F(ConfigFile, ValuesOfEveryKindReachTheirOptions) {
  auto path = Write(R"(
listen = "127.0.0.1:7000"
max-peers = 1200
tick-ms = 2.5
stats = true
region = ["eu", "us=3"]
[node]
weight = 4
)");
  auto out = Parse({"--config", path});
  ASSERT_EQ(out.code, -1) << out.error;
  EXPECT_EQ(out.settings.listen, "127.0.0.1:7000");
  EXPECT_EQ(out.settings.maxPeers, 1200);
  EXPECT_DOUBLE_EQ(out.settings.tickMs, 2.5);
  EXPECT_TRUE(out.settings.stats);
  EXPECT_EQ(out.settings.regions, (std::vector<std::string>{"eu", "us=3"}));
  EXPECT_EQ(out.settings.nodeWeight, 4);
}

TEST_F(ConfigFile, AFlagBesideTheFileWins) {
  auto path = Write("max-peers = 1200\nlisten = \"127.0.0.1:7000\"\n");
  auto out = Parse({"--max-peers", "300", "--config", path});
  ASSERT_EQ(out.code, -1) << out.error;
  EXPECT_EQ(out.settings.maxPeers, 300);
  EXPECT_EQ(out.settings.listen, "127.0.0.1:7000");
}

TEST_F(ConfigFile, RefusesWhatItCannotApply) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;  // in the error text
  };
  const Case cases[] = {
      {"unknown key", "max-pers = 10\n", "unknown key 'max-pers'"},
      {"unknown key in a table", "[node]\nwieght = 2\n", "unknown key 'node.wieght'"},
      {"broken TOML", "max-peers = \n", "line 1"},
      {"out of range", "max-peers = 99999\n", "max-peers"},
      {"wrong type", "max-peers = \"many\"\n", "max-peers"},
      {"nested array", "region = [[\"eu\"]]\n", "plain values"},
  };
  for (const auto& c : cases) {
    auto out = Parse({"--config", Write(c.text)});
    EXPECT_GT(out.code, 0) << c.name;
    EXPECT_NE(out.error.find(c.expected), std::string::npos) << c.name << ": " << out.error;
  }
}

TEST_F(ConfigFile, AMissingFileIsAnError) {
  auto out = Parse({"--config", (dir_ / "absent.toml").string()});
  EXPECT_GT(out.code, 0);
  EXPECT_NE(out.error.find("absent.toml"), std::string::npos) << out.error;
}

// The shipped servers read the same files: an unknown key stops them before they listen.
TEST_F(ConfigFile, TheServersRefuseAnUnknownKeyByName) {
  auto path = Write("no-such-setting = 1\n");
  for (const char* exe : {ZV_REALTIME_EXE, ZV_WEB_EXE}) {
    // A server that took the file would listen for ever: the timeout turns that into a failure.
    std::string command = "timeout 20 " + std::string(exe) + " --config " + path + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 512> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
    int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << exe;
    EXPECT_NE(output.find("unknown key 'no-such-setting'"), std::string::npos) << exe << ": " << output;
  }
}

}  // namespace
