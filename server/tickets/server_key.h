#pragma once
// The secret both servers share, read from a file of 64 hex characters (32 bytes). Each
// use derives its own subkey, so that a ticket's MAC never doubles as another record's.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zv::tickets {

using KeyBytes = std::array<uint8_t, 32>;

class ServerKey {
 public:
  // Nothing (and a message) when the text is not exactly 64 hex characters, surrounding
  // white space aside.
  static std::optional<ServerKey> FromHex(const std::string& text, std::string& error);
  static std::optional<ServerKey> LoadFile(const std::string& path, std::string& error);
  // A fresh random key, for a process that keeps its secret to itself (tests, one-off runs).
  static ServerKey Random();

  // `context`: exactly 8 characters naming the use ("ticket__").
  KeyBytes Derive(const char* context, uint64_t id = 1) const;

 private:
  explicit ServerKey(const KeyBytes& bytes) : bytes_(bytes) {}
  KeyBytes bytes_{};
};

}  // namespace zv::tickets
