#include "tickets/server_key.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sodium.h>

namespace zv::tickets {

namespace {
void InitSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
}
}  // namespace

std::optional<ServerKey> ServerKey::FromHex(const std::string& text, std::string& error) {
  InitSodium();
  size_t begin = text.find_first_not_of(" \t\r\n");
  size_t end = text.find_last_not_of(" \t\r\n");
  std::string hex = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
  KeyBytes bytes{};
  size_t written = 0;
  if (hex.size() != 64 ||
      sodium_hex2bin(bytes.data(), bytes.size(), hex.data(), hex.size(), nullptr, &written, nullptr) != 0 ||
      written != bytes.size()) {
    error = "a server key is 64 hex characters";
    return std::nullopt;
  }
  ServerKey key(bytes);
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

std::optional<ServerKey> ServerKey::LoadFile(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read the server key file " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto key = FromHex(text.str(), error);
  if (!key) error = path + ": " + error;
  return key;
}

ServerKey ServerKey::Random() {
  InitSodium();
  KeyBytes bytes{};
  crypto_kdf_keygen(bytes.data());
  return ServerKey(bytes);
}

KeyBytes ServerKey::Derive(const char* context, uint64_t id) const {
  static_assert(crypto_kdf_KEYBYTES == 32);
  if (std::strlen(context) != crypto_kdf_CONTEXTBYTES) throw std::invalid_argument("a key context is 8 characters");
  KeyBytes sub{};
  crypto_kdf_derive_from_key(sub.data(), sub.size(), id, context, bytes_.data());
  return sub;
}

}  // namespace zv::tickets
