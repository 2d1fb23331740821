#pragma once
// Masks the values of secret-looking fields in a text that is about to be logged or shown:
// query and form pairs ("Password=abc&x=1" -> "Password=***&x=1"), JSON members
// ("\"token\": \"abc\"" -> "\"token\": \"***\"") and header lines ("Authorization: Bearer abc").
// A field counts as secret when its name contains, in any case, one of kSecretFieldMarks.
// This is a safety net for addresses and replies; secrets themselves are never logged on purpose.
#include <array>
#include <string>
#include <string_view>

namespace zv {

inline constexpr std::string_view kRedactedMark = "***";
inline constexpr std::array<std::string_view, 8> kSecretFieldMarks = {
    "password", "passwd", "pwd", "token", "secret", "session", "auth", "apikey"};

bool IsSecretFieldName(std::string_view name);
std::string RedactSecrets(std::string_view text);

}  // namespace zv
