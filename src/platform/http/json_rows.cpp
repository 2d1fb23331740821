/*
 * Turns a JSON array of objects into rows of key and text pairs, and looks values up by key in a
 * linear scan.
 */
#include "platform/http/json_rows.h"

#include <nlohmann/json.hpp>

namespace zv {

std::string JsonRow::Get(std::string_view key) const {
  for (const auto& [k, v] : values) {
    if (k == key) return v;
  }
  return {};
}

bool JsonRow::Has(std::string_view key) const {
  for (const auto& [k, v] : values) {
    if (k == key) return true;
  }
  return false;
}

std::optional<std::vector<JsonRow>> ReadJsonRows(std::string_view text) {
  // The ordered type keeps document order, and the last argument turns parse errors into a
  // discarded value instead of an exception.
  auto doc = nlohmann::ordered_json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return std::nullopt;
  std::vector<JsonRow> rows;
  for (const auto& item : doc) {
    if (!item.is_object()) return std::nullopt;
    JsonRow row;
    for (auto it = item.begin(); it != item.end(); ++it) {
      // Strings lose their quotes; 5 becomes "5" and null becomes "null".
      row.values.emplace_back(it.key(), it->is_string() ? it->get<std::string>() : it->dump());
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace zv
