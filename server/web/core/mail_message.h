#pragma once
// One outgoing mail as the SMTP DATA text: RFC 5322 headers, CRLF line ends, a body
// in 7bit or quoted-printable, and the dot-stuffing that keeps a "." line from ending DATA.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zv::web {

struct MailMessage {
  std::string from, to, subject, body;
  std::int64_t date = 0;  // Unix seconds, written as the Date header
  std::string messageId;  // without the angle brackets
};

// A bare address a@b that goes safely between the angle brackets of MAIL FROM and
// RCPT TO and into a header: no white space, controls, brackets or quoting.
bool ValidMailAddress(std::string_view address);

// Thrown for a message that would inject headers or SMTP commands.
class MailFormatError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The message text with CRLF line ends, before dot-stuffing. Throws MailFormatError.
std::string FormatMail(const MailMessage& mail);

// Doubles a leading "." on every line, for the DATA phase.
std::string DotStuff(std::string_view crlfText);

// "Thu, 01 Jan 1970 00:00:00 +0000"
std::string MailDate(std::int64_t unixSeconds);

}  // namespace zv::web
