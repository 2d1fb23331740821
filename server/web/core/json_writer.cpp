/*
 * Appends JSON to one string and keeps two flags instead of a tree. Each value and key first
 * passes through Separate, which decides whether a comma is due. Callers must pair a Key with one
 * value and close what they open, since no nesting depth is recorded.
 */
#include "web/core/json_writer.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace zv::web {

void JsonWriter::Separate() {
  if (afterKey_) {
    afterKey_ = false;
  } else if (!first_) {
    out_ += ',';
  }
  first_ = false;
}

JsonWriter& JsonWriter::Open(char c) {
  Separate();
  out_ += c;
  first_ = true;
  return *this;
}

JsonWriter& JsonWriter::Close(char c) {
  out_ += c;
  // Even an empty container is an element of its parent, so the next sibling needs a comma:
  // [[],1].
  first_ = false;
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  String(key);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::Int(std::int64_t value) {
  Separate();
  // The smallest 64-bit value takes 20 characters, so the conversion always fits and ec can go
  // unread.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, end);
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  Separate();
  for (unsigned char c : value) {
    if (c >= 0x80) {  // rare in names; nlohmann checks the UTF-8 and writes it
      out_ += nlohmann::json(std::string(value)).dump();
      return *this;
    }
  }
  out_ += '"';
  for (char c : value) {
    switch (c) {
      case '"': out_ += "\\\""; break;
      case '\\': out_ += "\\\\"; break;
      case '\b': out_ += "\\b"; break;
      case '\f': out_ += "\\f"; break;
      case '\n': out_ += "\\n"; break;
      case '\r': out_ += "\\r"; break;
      case '\t': out_ += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char kHex[] = "0123456789abcdef";
          out_ += "\\u00";
          out_ += kHex[c >> 4];
          out_ += kHex[c & 0xf];
        } else {
          out_ += c;
        }
    }
  }
  out_ += '"';
  return *this;
}

}  // namespace zv::web
