#pragma once
// The backend's JSON replies as the game reads them: an array of objects whose values
// are texts (a string without its quotes, any other value as written).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv {

struct JsonRow {
  std::vector<std::pair<std::string, std::string>> values;  // in document order
  // The value of `key`, or empty when the row has none.
  std::string Get(std::string_view key) const;
  bool Has(std::string_view key) const;
};

// Nothing when the text is not a JSON array of objects.
std::optional<std::vector<JsonRow>> ReadJsonRows(std::string_view text);

}  // namespace zv
