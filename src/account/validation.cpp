#include "account/validation.h"

#include <regex>
#include <string>

namespace zv::game {

const char* const Validation::MatchEmailPattern =
    R"(^(([\w-]+\.)+[\w-]+|([a-zA-Z]{1}|[\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z]+[\w-]+\.)+[a-zA-Z]{2,4})$)";

bool Validation::ValidateEmail(std::string_view email) {
  if (email.size() > kMaxEmailLength) return false;
  // \w is ASCII letters, digits and underscore only in the standard ECMAScript grammar.
  static const std::regex pattern(MatchEmailPattern, std::regex::ECMAScript | std::regex::optimize);
  return std::regex_match(email.begin(), email.end(), pattern);
}

}  // namespace zv::game
