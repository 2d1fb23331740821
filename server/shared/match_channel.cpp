#include "shared/match_channel.h"

#include <sodium.h>

#include <fstream>

namespace zv::server {

namespace {
constexpr char kContext[crypto_kdf_CONTEXTBYTES + 1] = "matchrec";
constexpr std::uint64_t kSubkeyId = 1;

std::string Hex(const unsigned char* data, size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, n);
  out.pop_back();
  return out;
}

std::string Signed(std::int64_t time, const std::string& nonce, const std::string& body) {
  return std::to_string(time) + "\n" + nonce + "\n" + body;
}
}  // namespace

std::optional<MatchChannel> MatchChannel::FromHexKey(std::string_view hex) {
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r' || hex.back() == ' ')) hex.remove_suffix(1);
  if (sodium_init() < 0 || hex.size() != 2 * crypto_kdf_KEYBYTES) return std::nullopt;
  std::array<unsigned char, crypto_kdf_KEYBYTES> master{};
  size_t len = 0;
  if (sodium_hex2bin(master.data(), master.size(), hex.data(), hex.size(), nullptr, &len, nullptr) != 0 ||
      len != master.size()) {
    return std::nullopt;
  }
  std::array<unsigned char, 32> subkey{};
  crypto_kdf_derive_from_key(subkey.data(), subkey.size(), kSubkeyId, kContext, master.data());
  sodium_memzero(master.data(), master.size());
  return MatchChannel(subkey);
}

std::optional<MatchChannel> MatchChannel::FromKeyFile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) {
    if (error) *error = "cannot read the server key file " + path;
    return std::nullopt;
  }
  auto channel = FromHexKey(line);
  sodium_memzero(line.data(), line.size());
  if (!channel && error) *error = "the server key file " + path + " does not hold 64 hex characters";
  return channel;
}

std::string MatchChannel::Sign(std::int64_t time, const std::string& nonce, const std::string& body) const {
  const std::string msg = Signed(time, nonce, body);
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_state st;
  crypto_auth_hmacsha256_init(&st, subkey_.data(), subkey_.size());
  crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(msg.data()), msg.size());
  crypto_auth_hmacsha256_final(&st, mac);
  return Hex(mac, sizeof mac);
}

bool MatchChannel::Verify(std::int64_t time, const std::string& nonce, const std::string& body,
                          const std::string& mac) const {
  const std::string expected = Sign(time, nonce, body);
  return mac.size() == expected.size() && sodium_memcmp(mac.data(), expected.data(), mac.size()) == 0;
}

std::string MatchChannel::NewNonce() {
  unsigned char bytes[16];
  randombytes_buf(bytes, sizeof bytes);
  return Hex(bytes, sizeof bytes);
}

}  // namespace zv::server
