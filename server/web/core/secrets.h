#pragma once
// Password hashing (Argon2id) and random tokens; libsodium underneath.
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace zv::web {

enum class HashCost { Min, Interactive, Moderate };

// Throws std::invalid_argument for an unknown name ("min", "interactive", "moderate").
HashCost ParseHashCost(const std::string& name);

// Each Argon2id call takes its memory cost (64 MiB at "interactive") for its whole run;
// four at once keep a burst of registrations within a quarter of a gigabyte and the
// cores free for requests.
inline constexpr size_t kDefaultHashSlots = 4;

class Secrets {
 public:
  // Initialises libsodium; at most `hashSlots` hashes or checks run at once, the rest wait.
  explicit Secrets(HashCost cost, size_t hashSlots = kDefaultHashSlots);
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
  class Slot;
  unsigned long long opsLimit_;
  size_t memLimit_;
  size_t hashSlots_;
  mutable std::mutex slotMutex_;
  mutable std::condition_variable slotFreed_;
  mutable size_t busySlots_ = 0;
};

}  // namespace zv::web
