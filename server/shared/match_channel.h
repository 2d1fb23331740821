#pragma once
// The key both servers read from --server-key-file (64 hex characters, one line) and the
// authentication of the room server's match records to the web backend: an HMAC-SHA256,
// under a subkey derived for this use alone, over the time, a nonce and the body. The key
// never reaches a client, so a record with a valid MAC came from a room server.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zv::server {

class MatchChannel {
 public:
  static constexpr const char* kPath = "/internal/MatchRecord";
  static constexpr const char* kTimeHeader = "X-Zv-Time";
  static constexpr const char* kNonceHeader = "X-Zv-Nonce";
  static constexpr const char* kMacHeader = "X-Zv-Mac";
  // Records older or newer than this are refused, so a captured one cannot be replayed later.
  static constexpr std::int64_t kMaxClockSkewSeconds = 300;

  // Reads the key file; nothing (and `error` set) when it is missing or not 64 hex characters.
  static std::optional<MatchChannel> FromKeyFile(const std::string& path, std::string* error = nullptr);
  static std::optional<MatchChannel> FromHexKey(std::string_view hex);

  std::string Sign(std::int64_t time, const std::string& nonce, const std::string& body) const;
  bool Verify(std::int64_t time, const std::string& nonce, const std::string& body, const std::string& mac) const;
  // 32 random hex characters.
  static std::string NewNonce();

 private:
  explicit MatchChannel(const std::array<unsigned char, 32>& subkey) : subkey_(subkey) {}
  std::array<unsigned char, 32> subkey_;
};

}  // namespace zv::server
