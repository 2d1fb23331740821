#pragma once
// Password hashing (Argon2id) and random tokens; libsodium underneath.
#include <string>

namespace zv::web {

enum class HashCost { Min, Interactive, Moderate };

// Throws std::invalid_argument for an unknown name ("min", "interactive", "moderate").
HashCost ParseHashCost(const std::string& name);

class Secrets {
 public:
  explicit Secrets(HashCost cost);  // initialises libsodium
  std::string HashPassword(const std::string& password) const;
  bool VerifyPassword(const std::string& hash, const std::string& password) const;
  bool NeedsRehash(const std::string& hash) const;

  // 256-bit session token (hex) and the digest under which it is stored.
  static std::string NewSessionToken();
  static std::string TokenDigest(const std::string& token);
  // Letters and digits only: the client's login form takes nothing else.
  static std::string NewPassword(size_t length);
  static std::string RandomText(size_t length, const std::string& alphabet);

 private:
  unsigned long long opsLimit_;
  size_t memLimit_;
};

}  // namespace zv::web
