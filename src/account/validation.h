#pragma once
// The field rules of the account screens.
#include <string_view>

namespace zv::game {

inline constexpr int kMinPasswordLength = 6;
inline constexpr int kMaxPasswordLength = 10;
// Longest address a mail system carries; longer text is not an address and is never
// handed to the pattern (whose nested groups backtrack badly on long input).
inline constexpr size_t kMaxEmailLength = 254;

struct Validation {
  static const char* const MatchEmailPattern;
  // The whole text matches MatchEmailPattern.
  static bool ValidateEmail(std::string_view email);
  static bool ValidatePassword(int passwordLength) {
    return passwordLength >= kMinPasswordLength && passwordLength <= kMaxPasswordLength;
  }
};

}  // namespace zv::game
