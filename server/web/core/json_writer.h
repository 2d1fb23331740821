#pragma once
// JSON text written straight into a string, byte for byte what nlohmann's dump() makes of
// the same arrays and objects, without building the tree first: the busiest read replies
// are a few rows, and the tree's allocations cost more than the rows.
#include <cstdint>
#include <string>
#include <string_view>

namespace zv::web {

class JsonWriter {
 public:
  JsonWriter& BeginArray() { return Open('['); }
  JsonWriter& EndArray() { return Close(']'); }
  JsonWriter& BeginObject() { return Open('{'); }
  JsonWriter& EndObject() { return Close('}'); }
  JsonWriter& Key(std::string_view key);
  JsonWriter& Int(std::int64_t value);
  // Throws nlohmann's type_error for text that is not UTF-8, as dump() does.
  JsonWriter& String(std::string_view value);
  std::string Take() { return std::move(out_); }

 private:
  JsonWriter& Open(char c);
  JsonWriter& Close(char c);
  void Separate();

  std::string out_;
  bool first_ = true;  // nothing written yet in the innermost array or object
  bool afterKey_ = false;
};

}  // namespace zv::web
