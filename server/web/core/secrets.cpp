/*
 * Hashes and checks passwords with libsodium's Argon2id, and makes random tokens and passwords.
 * The constructor starts libsodium and fixes the cost of a hash. HashPassword and VerifyPassword
 * each hold a Slot while they work, so at most hashSlots_ of these memory-hungry calls run at once
 * and further callers wait.
 */
#include "web/core/secrets.h"

#include <sodium.h>

#include <stdexcept>

namespace zv::web {

HashCost ParseHashCost(const std::string& name) {
  if (name == "min") return HashCost::Min;
  if (name == "interactive") return HashCost::Interactive;
  if (name == "moderate") return HashCost::Moderate;
  throw std::invalid_argument("unknown password hash cost: " + name);
}

// Holds one of the hashing places for the duration of a hash or a check.
class Secrets::Slot {
 public:
  explicit Slot(const Secrets& s) : s_(s) {
    std::unique_lock lock(s_.slotMutex_);
    s_.slotFreed_.wait(lock, [&] { return s_.busySlots_ < s_.hashSlots_; });
    ++s_.busySlots_;
  }
  ~Slot() {
    {
      std::lock_guard lock(s_.slotMutex_);
      --s_.busySlots_;
    }
    // Notifying after the mutex is released lets the woken thread take it without waiting again.
    s_.slotFreed_.notify_one();
  }

 private:
  const Secrets& s_;
};

// Zero slots become one, as otherwise every hash would wait forever. sodium_init returns 1 when
// already initialised, so only a negative result is a failure.
Secrets::Secrets(HashCost cost, size_t hashSlots) : hashSlots_(hashSlots ? hashSlots : 1) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium failed to initialise");
  switch (cost) {
    case HashCost::Min:
      opsLimit_ = crypto_pwhash_argon2id_OPSLIMIT_MIN;
      memLimit_ = crypto_pwhash_argon2id_MEMLIMIT_MIN;
      break;
    case HashCost::Interactive:
      opsLimit_ = crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE;
      memLimit_ = crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE;
      break;
    case HashCost::Moderate:
      opsLimit_ = crypto_pwhash_argon2id_OPSLIMIT_MODERATE;
      memLimit_ = crypto_pwhash_argon2id_MEMLIMIT_MODERATE;
      break;
  }
}

std::string Secrets::HashPassword(const std::string& password) const {
  char out[crypto_pwhash_argon2id_STRBYTES];
  Slot slot(*this);
  if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), opsLimit_, memLimit_) != 0) {
    throw std::runtime_error("password hashing ran out of memory");
  }
  return out;
}

bool Secrets::VerifyPassword(const std::string& hash, const std::string& password) const {
  Slot slot(*this);
  return crypto_pwhash_argon2id_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

// Also true for a string that is not a valid Argon2id hash, because libsodium then returns -1.
bool Secrets::NeedsRehash(const std::string& hash) const {
  return crypto_pwhash_argon2id_str_needs_rehash(hash.c_str(), opsLimit_, memLimit_) != 0;
}

std::string Secrets::NewSessionToken() {
  unsigned char raw[32];
  randombytes_buf(raw, sizeof raw);
  // Two hex digits per byte and a closing zero: 32 bytes need 65 characters.
  char hex[sizeof raw * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
  sodium_memzero(raw, sizeof raw);
  return hex;
}

std::string Secrets::TokenDigest(const std::string& token) {
  unsigned char digest[32];
  // No key or salt is used, so the same token gives the same digest and can be looked up by it.
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                     nullptr, 0);
  char hex[sizeof digest * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
  return hex;
}

std::string Secrets::RandomText(size_t length, const std::string& alphabet) {
  std::string out(length, ' ');
  // randombytes_uniform avoids the bias a plain modulo would give; the alphabet must not be empty.
  for (auto& c : out) c = alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))];
  return out;
}

std::string Secrets::NewPassword(size_t length) {
  return RandomText(length, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
}

}  // namespace zv::web
