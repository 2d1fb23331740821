// Settings files for the servers: TOML read with toml++, applied through CLI11 so that a
// flag given on the command line wins over the same key in the file.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

namespace zv::server {

// Keys are the long flag names without their dashes ("max-peers = 4000"); a table names a
// subcommand. Arrays give a repeatable option its values in order.
class TomlConfig : public CLI::Config {
 public:
  std::string to_config(const CLI::App* app, bool defaults, bool descriptions, std::string prefix) const override;
  std::vector<CLI::ConfigItem> from_config(std::istream& input) const override;
};

// Adds "--config FILE" to a server's command line, read as TOML, with unknown keys refused.
void AddConfigFile(CLI::App& cli);

// Parses the command line (and the file named by --config). Returns -1 to go on, else the
// exit code after printing the error or help; an unknown key is reported by its name.
int ParseCommandLine(CLI::App& cli, int argc, char** argv);

}  // namespace zv::server
