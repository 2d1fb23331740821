#include "common/config/toml_config.h"

#include <cstdio>
#include <filesystem>
#include <sstream>

#include <toml++/toml.h>

namespace zv::server {
namespace {

constexpr const char* kUnknownKeyPrefix = "INI was not able to parse ";

// A value as the text CLI11 would have read from a command line.
bool ValueText(const toml::node& node, std::string& out) {
  if (auto s = node.as_string()) {
    out = s->get();
  } else if (auto i = node.as_integer()) {
    out = std::to_string(i->get());
  } else if (auto f = node.as_floating_point()) {
    std::ostringstream text;
    text.precision(17);
    text << f->get();
    out = text.str();
  } else if (auto b = node.as_boolean()) {
    out = b->get() ? "true" : "false";
  } else {
    return false;
  }
  return true;
}

std::string Where(const toml::source_region& at) {
  return "line " + std::to_string(at.begin.line) + ", column " + std::to_string(at.begin.column);
}

void Collect(const toml::table& table, std::vector<std::string>& parents, std::vector<CLI::ConfigItem>& out) {
  for (auto&& [key, node] : table) {
    std::string name(key.str());
    if (auto sub = node.as_table()) {
      parents.push_back(name);
      Collect(*sub, parents, out);
      parents.pop_back();
      continue;
    }
    CLI::ConfigItem item;
    item.parents = parents;
    item.name = name;
    if (auto array = node.as_array()) {
      for (auto&& element : *array) {
        std::string text;
        if (!ValueText(element, text)) {
          throw CLI::ConfigError("config file " + Where(element.source()) + ": '" + item.fullname() +
                                 "' wants plain values in its array");
        }
        item.inputs.push_back(text);
      }
    } else {
      std::string text;
      if (!ValueText(node, text)) {
        throw CLI::ConfigError("config file " + Where(node.source()) + ": '" + item.fullname() +
                               "' wants a string, number or boolean");
      }
      item.inputs.push_back(text);
    }
    out.push_back(std::move(item));
  }
}

}  // namespace

std::string TomlConfig::to_config(const CLI::App* app, bool defaults, bool descriptions, std::string prefix) const {
  return CLI::ConfigTOML().to_config(app, defaults, descriptions, std::move(prefix));
}

std::vector<CLI::ConfigItem> TomlConfig::from_config(std::istream& input) const {
  toml::table root;
  try {
    root = toml::parse(input);
  } catch (const toml::parse_error& e) {
    throw CLI::ConfigError("config file " + Where(e.source()) + ": " + std::string(e.description()));
  }
  std::vector<CLI::ConfigItem> items;
  std::vector<std::string> parents;
  Collect(root, parents, items);
  return items;
}

void AddConfigFile(CLI::App& cli) {
  cli.config_formatter(std::make_shared<TomlConfig>());
  cli.set_config("--config", "", "a TOML file of these settings, keys named as the flags; a flag beside it wins");
  cli.allow_config_extras(CLI::config_extras_mode::error);
}

int ParseCommandLine(CLI::App& cli, int argc, char** argv) {
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ConfigError& e) {
    std::string what = e.what();
    if (what.rfind(kUnknownKeyPrefix, 0) == 0) {
      what = "unknown key '" + what.substr(std::string(kUnknownKeyPrefix).size()) + "' in the config file";
    }
    std::string program = argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "server";
    std::fprintf(stderr, "%s: %s\n", program.c_str(), what.c_str());
    return 2;  // as the servers answer any other bad setting
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  return -1;
}

}  // namespace zv::server
