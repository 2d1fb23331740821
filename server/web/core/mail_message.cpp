/*
 * Checks a mail and turns it into SMTP text in two stages. FormatMail refuses bad addresses,
 * subjects and ids before it writes anything, then adds the headers and the body in the encoding
 * that the body needs. DotStuff is a separate last pass over that text, because it relies on
 * finished line ends. The helpers share one line splitter, so the choice of encoding and both body
 * writers see the same lines.
 */
#include "web/core/mail_message.h"

#include <ctime>

namespace zv::web {
namespace {

// SMTP's hard limit is 998 characters a line; quoted-printable keeps lines at 76.
constexpr size_t kMaxPlainLine = 998;
constexpr size_t kQpLineLength = 76;
constexpr const char* kHex = "0123456789ABCDEF";

bool HasLineBreak(std::string_view s) {
  return s.find_first_of("\r\n") != std::string_view::npos;
}

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Splits on CRLF, LF or a lone CR: whatever the stored text used.
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& fn) {
  // An empty line between breaks is passed on, but a final break adds none: "a\r\n\r\nb\n" gives
  // "a", "" and "b". Empty text gives no call at all.
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      fn(text.substr(start, i - start));
      // Steps over the LF of a CRLF pair, which would otherwise count as a second, empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) fn(text.substr(start));
}

bool NeedsQuotedPrintable(std::string_view body) {
  bool needs = !IsAscii(body);
  ForEachLine(body, [&](std::string_view line) { needs = needs || line.size() > kMaxPlainLine; });
  return needs;
}

// Encodes line by line, so the text's own breaks become plain CRLF and are never escaped. An "="
// must be escaped as =3D because it starts each escape.
std::string QuotedPrintable(std::string_view body) {
  std::string out;
  ForEachLine(body, [&](std::string_view line) {
    size_t column = 0;
    for (size_t i = 0; i < line.size(); ++i) {
      unsigned char c = line[i];
      const bool last = i + 1 == line.size();
      // Trailing white space would be stripped in transit, so it is encoded too.
      const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
      const size_t width = literal ? 1 : 3;
      // One column stays free for the "=" of a soft break, and an escape is never split. At column
      // 72 an escape still fits, ending at 75; at column 73 it would reach 76, so it moves to the
      // next line.
      if (column + width > kQpLineLength - 1) {
        out += "=\r\n";
        column = 0;
      }
      if (literal) {
        out += static_cast<char>(c);
      } else {
        out += '=';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
      column += width;
    }
    out += "\r\n";
  });
  return out;
}

std::string CrlfLines(std::string_view body) {
  std::string out;
  ForEachLine(body, [&](std::string_view line) {
    out.append(line);
    out += "\r\n";
  });
  return out;
}

// RFC 2047 for a subject outside ASCII.
std::string EncodedWord(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  static constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  // Three bytes become four characters of six bits each, and "=" fills the places of missing
  // bytes. The two bytes C3 A9 give "w6k=".
  for (size_t i = 0; i < text.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(text[i]) << 16;
    if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
    if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
    b64 += kB64[(n >> 18) & 63];
    b64 += kB64[(n >> 12) & 63];
    b64 += i + 1 < text.size() ? kB64[(n >> 6) & 63] : '=';
    b64 += i + 2 < text.size() ? kB64[n & 63] : '=';
  }
  return "=?UTF-8?B?" + b64 + "?=";
}

}  // namespace

bool ValidMailAddress(std::string_view a) {
  // 254: the longest path an SMTP server must accept.
  if (a.empty() || a.size() > 254) return false;
  const size_t at = a.rfind('@');
  if (at == std::string_view::npos || at == 0 || at + 1 == a.size()) return false;
  for (unsigned char c : a) {
    if (c <= 0x20 || c >= 0x7f) return false;  // no SMTPUTF8: ASCII only
    if (std::string_view("<>()[]\\,;:\"").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

// Takes the names from fixed English tables, so the process locale cannot change the header. The
// time is broken down as UTC, which is why the offset is a constant +0000.
std::string MailDate(std::int64_t unixSeconds) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string FormatMail(const MailMessage& m) {
  if (!ValidMailAddress(m.from)) throw MailFormatError("invalid sender address");
  if (!ValidMailAddress(m.to)) throw MailFormatError("invalid recipient address");
  if (HasLineBreak(m.subject)) throw MailFormatError("line break in the subject");
  if (m.messageId.empty() || HasLineBreak(m.messageId) || m.messageId.find_first_of("<> ") != std::string::npos) {
    throw MailFormatError("invalid message id");
  }
  // Catches what the line break test above lets through, such as NUL, tab and DEL. Bytes from 0x80
  // up pass and are encoded later.
  for (unsigned char c : m.subject) {
    if (c < 0x20 || c == 0x7f) throw MailFormatError("control character in the subject");
  }
  // Decided once, so that the Content-Transfer-Encoding header and the body writer below cannot
  // disagree.
  const bool qp = NeedsQuotedPrintable(m.body);
  std::string out;
  out += "From: " + m.from + "\r\n";
  out += "To: " + m.to + "\r\n";
  out += "Subject: " + EncodedWord(m.subject) + "\r\n";
  out += "Date: " + MailDate(m.date) + "\r\n";
  out += "Message-ID: <" + m.messageId + ">\r\n";
  out += "MIME-Version: 1.0\r\n";
  out += "Content-Type: text/plain; charset=UTF-8\r\n";
  out += std::string("Content-Transfer-Encoding: ") + (qp ? "quoted-printable" : "7bit") + "\r\n";
  out += "\r\n";
  out += qp ? QuotedPrintable(m.body) : CrlfLines(m.body);
  return out;
}

std::string DotStuff(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  // Starts true because a dot in the very first position counts as leading too. Only LF opens a
  // new line, so the input needs its CRLF ends already: "a\r\n.\r\n" becomes "a\r\n..\r\n". The
  // line that ends DATA is not added here.
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  return out;
}

}  // namespace zv::web
