// The text of an outgoing mail: headers, line ends, dot-stuffing, refused injections.
#include "web/core/mail_message.h"

#include <gtest/gtest.h>

#include <regex>

namespace zv::test {
namespace {

using zv::web::DotStuff;
using zv::web::FormatMail;
using zv::web::MailMessage;

// Checks the text that FormatMail makes of a MailMessage, and what DotStuff then does to it for
// the SMTP DATA phase. Every test starts from Sample, a message that FormatMail accepts, and
// changes just the fields it is about. Parse and DecodeQuotedPrintable undo the formatting where a
// test compares header values or the original body instead of raw text.
MailMessage Sample() {
  return {"noreply@zorvanes.test",      "jack@example.org",
          "Your new Zorvanes password", "Hello Jack,\n\nyour new Zorvanes password is: Ab3dE6gH9k\n",
          86400 * 365 + 3661,           "zv.1.7@zorvanes.test"};
}

// Header name to value, and the body after the blank line.
std::pair<std::map<std::string, std::string>, std::string> Parse(const std::string& text) {
  std::map<std::string, std::string> headers;
  size_t pos = 0;
  for (;;) {
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos || end == pos) break;
    std::string line = text.substr(pos, end - pos);
    auto colon = line.find(": ");
    // A line without ": " is kept whole as a name with an empty value. A repeated header
    // overwrites the earlier one.
    headers[line.substr(0, colon)] = colon == std::string::npos ? "" : line.substr(colon + 2);
    pos = end + 2;
  }
  // Here pos stands on the blank line, so two more characters skip its CRLF. If the text ends
  // right after a header line, substr throws and the test fails.
  return {headers, text.substr(pos + 2)};
}

// Drops soft line breaks ("=" before CRLF) and turns "=3D" back into "=", byte by byte. Each
// escape moves i by two, and the loop adds the third step. Non-hex digits make stoi throw.
std::string DecodeQuotedPrintable(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '=' && i + 2 < s.size() && s[i + 1] == '\r' && s[i + 2] == '\n') {
      i += 2;
    } else if (s[i] == '=' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

TEST(MailMessageTest, CarriesTheHeadersOfAPlainTextMail) {
  auto [headers, body] = Parse(FormatMail(Sample()));
  EXPECT_EQ(headers["From"], "noreply@zorvanes.test");
  EXPECT_EQ(headers["To"], "jack@example.org");
  EXPECT_EQ(headers["Subject"], "Your new Zorvanes password");
  // Sample's time is 365 days after the epoch, which is 1 January 1971, plus 3661 seconds: one
  // hour, one minute and one second.
  EXPECT_EQ(headers["Date"], "Fri, 01 Jan 1971 01:01:01 +0000");
  EXPECT_EQ(headers["Message-ID"], "<zv.1.7@zorvanes.test>");
  EXPECT_EQ(headers["MIME-Version"], "1.0");
  EXPECT_EQ(headers["Content-Type"], "text/plain; charset=UTF-8");
  EXPECT_EQ(headers["Content-Transfer-Encoding"], "7bit");
  EXPECT_EQ(body, "Hello Jack,\r\n\r\nyour new Zorvanes password is: Ab3dE6gH9k\r\n");
}

TEST(MailMessageTest, RefusesHeaderAndCommandInjection) {
  struct Case {
    const char* what;
    void (*edit)(MailMessage&);
  };
  const Case cases[] = {
      {"LF in the recipient", [](MailMessage& m) { m.to = "jack@example.org\nBcc: all@example.org"; }},
      {"CR in the recipient", [](MailMessage& m) { m.to = "jack@example.org\r"; }},
      {"CRLF in the sender", [](MailMessage& m) { m.from = "a@b.test\r\nRCPT TO:<x@y.test>"; }},
      {"angle bracket ends the SMTP path", [](MailMessage& m) { m.to = "jack@example.org> NOTIFY=NEVER"; }},
      {"space in the recipient", [](MailMessage& m) { m.to = "jack smith@example.org"; }},
      {"no domain", [](MailMessage& m) { m.to = "jack@"; }},
      {"no at sign", [](MailMessage& m) { m.to = "jack"; }},
      {"empty recipient", [](MailMessage& m) { m.to = ""; }},
      {"CRLF in the subject", [](MailMessage& m) { m.subject = "Hi\r\nBcc: all@example.org"; }},
      {"LF in the subject", [](MailMessage& m) { m.subject = "Hi\nthere"; }},
      {"tab in the subject", [](MailMessage& m) { m.subject = "Hi\tthere"; }},
      {"CRLF in the message id", [](MailMessage& m) { m.messageId = "a@b\r\nX: y"; }},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so the one edit is the only possible reason for the throw.
    MailMessage m = Sample();
    c.edit(m);
    EXPECT_THROW(FormatMail(m), zv::web::MailFormatError) << c.what;
  }
}

TEST(MailMessageTest, NormalisesLineEndsAndStuffsDots) {
  struct Case {
    std::string body, wire;  // wire: the body part of the DATA text after dot-stuffing
  };
  const Case cases[] = {
      {".Dotty\n", "..Dotty\r\n"},   {"a\n.\nb\n", "a\r\n..\r\nb\r\n"},   // a lone "." would end DATA early
      {"a\r\n.\r\n", "a\r\n..\r\n"}, {"a\r.b\rc", "a\r\n..b\r\nc\r\n"},   // lone CR is a line end too
      {"..two\n", "...two\r\n"},     {"mid.dle .x\n", "mid.dle .x\r\n"},  // only a leading dot is doubled
      {"no end", "no end\r\n"},
  };
  for (const auto& c : cases) {
    MailMessage m = Sample();
    m.body = c.body;
    // FormatMail has to run first: DotStuff looks for dots at line starts, and those are settled
    // once the line ends are CRLF.
    std::string data = DotStuff(FormatMail(m));
    auto split = data.find("\r\n\r\n");
    ASSERT_NE(split, std::string::npos);
    EXPECT_EQ(data.substr(split + 4), c.wire) << c.body;
    EXPECT_EQ(data.find("\r\n.\r\n"), std::string::npos) << c.body;
    // Matches an LF after anything but CR, or a CR before anything but LF, in the headers as well
    // as the body.
    EXPECT_EQ(std::regex_search(data, std::regex("[^\r]\n|\r[^\n]")), false) << "bare CR or LF for " << c.body;
  }
}

TEST(MailMessageTest, NonAsciiAndLongLinesGoQuotedPrintable) {
  MailMessage m = Sample();
  // One body with each difficulty: non-ASCII bytes, a literal "=", a line far over the length
  // limit, and a space before a line end.
  m.body = "Hello Zoë = friend,\n" + std::string(1200, 'x') + "\ntrailing space \n";
  m.subject = "Neues Passwort für Zoë";
  auto [headers, body] = Parse(FormatMail(m));
  EXPECT_EQ(headers["Content-Transfer-Encoding"], "quoted-printable");
  EXPECT_EQ(headers["Subject"].rfind("=?UTF-8?B?", 0), 0u) << headers["Subject"];
  for (size_t pos = 0; pos < body.size();) {
    size_t end = body.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    // 76 is the quoted-printable line limit without the CRLF; the "=" of a soft break counts
    // towards it.
    EXPECT_LE(end - pos, 76u);
    for (size_t i = pos; i < end; ++i) EXPECT_LT(static_cast<unsigned char>(body[i]), 0x80);
    pos = end + 2;
  }
  // The round trip also proves that the literal "=" was escaped: left bare, "= f" would decode to
  // a single byte 15.
  EXPECT_EQ(DecodeQuotedPrintable(body),
            "Hello Zoë = friend,\r\n" + std::string(1200, 'x') + "\r\ntrailing space \r\n");
}

}  // namespace
}  // namespace zv::test
