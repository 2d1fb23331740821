/*
 * Runs text through RedactSecrets and compares it with the expected masked form, in which a secret
 * value becomes *** and everything around it stays as it was. A separate test asks
 * IsSecretFieldName which names count as secret.
 */
#include "platform/log/redact.h"

#include <gtest/gtest.h>

namespace zv {
namespace {

struct RedactCase {
  // Also used as the test's name, so it has to be unique and made of letters, digits and
  // underscores.
  const char* label;
  const char* input;
  const char* expected;
};

// GoogleTest finds this by argument lookup and prints the label instead of the raw bytes of the
// struct.
void PrintTo(const RedactCase& c, std::ostream* os) { *os << c.label; }

class RedactTest : public ::testing::TestWithParam<RedactCase> {};

TEST_P(RedactTest, MasksSecretValuesOnly) {
  EXPECT_EQ(RedactSecrets(GetParam().input), GetParam().expected);
}

// The cases mainly settle where a value ends: at & or ; in a query, at the closing quote in JSON
// but not at an escaped one, and at the line end for a header, so both words after Authorization
// go. Without a closing quote the rest is masked.
INSTANTIATE_TEST_SUITE_P(
    Texts, RedactTest,
    ::testing::Values(
        RedactCase{"login_query", "https://h/Zorvanes/WebServices/Login.php?Username=bob&Password=hunter2",
                   "https://h/Zorvanes/WebServices/Login.php?Username=bob&Password=***"},
        RedactCase{"secret_in_middle", "?Password=p%26q&Username=bob", "?Password=***&Username=bob"},
        RedactCase{"name_case_and_suffix", "NewPASSWORD=abc;oldPwd=def", "NewPASSWORD=***;oldPwd=***"},
        RedactCase{"empty_value_kept", "Password=&Username=bob", "Password=&Username=bob"},
        RedactCase{"json_member", R"([{"UserID":"7","token":"abc\"def","Name":"x"}])",
                   R"([{"UserID":"7","token":"***","Name":"x"}])"},
        RedactCase{"json_spaced_number", R"({"session" : 12345, "x": 1})", R"({"session" : ***, "x": 1})"},
        RedactCase{"header_line", "Authorization: Bearer abc.def\nHost: h", "Authorization: ***\nHost: h"},
        RedactCase{"unterminated_quote", "token=\"abc", "token=\"***"},
        RedactCase{"ordinary_text", "UserLogin_LoginUser Error : Could not connect",
                   "UserLogin_LoginUser Error : Could not connect"},
        RedactCase{"url_scheme", "https://h:8443/a?Username=bob", "https://h:8443/a?Username=bob"},
        RedactCase{"separator_at_end", "Password=", "Password="}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RedactNames, SecretMarksMatchInAnyCase) {
  EXPECT_TRUE(IsSecretFieldName("Password"));
  // The mark may stand anywhere in a longer name.
  EXPECT_TRUE(IsSecretFieldName("X-Auth-Token"));
  EXPECT_TRUE(IsSecretFieldName("APIKEY"));
  EXPECT_FALSE(IsSecretFieldName("Username"));
  EXPECT_FALSE(IsSecretFieldName("Region"));
  EXPECT_FALSE(IsSecretFieldName(""));
}

}  // namespace
}  // namespace zv
