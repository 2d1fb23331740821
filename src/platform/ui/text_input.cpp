/*
 * Decides which typed characters a field takes, and walks, decodes and encodes UTF-8 text. Content
 * types map to a validation rule and a masking mode, and ValidateChar applies the rule to one
 * character against the text already there. Positions are byte offsets. Utf8Next defines where a
 * character ends; length, decoding and backward steps all build on it, so they agree on the
 * boundaries even in malformed text.
 */
#include "platform/ui/text_input.h"

namespace zv::ui {
namespace {

bool IsAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
constexpr std::u32string_view kEmailSpecials = U"!#$%&'*+-/=?^_`{|}~";

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

CharacterValidation ValidationOf(ContentType type, CharacterValidation custom) {
  switch (type) {
    case ContentType::Standard:
    case ContentType::Password:
      return CharacterValidation::None;
    case ContentType::Alphanumeric:
      return CharacterValidation::Alphanumeric;
    case ContentType::IntegerNumber:
    case ContentType::Pin:
      return CharacterValidation::Integer;
    case ContentType::DecimalNumber:
      return CharacterValidation::Decimal;
    case ContentType::EmailAddress:
      return CharacterValidation::EmailAddress;
    case ContentType::Custom:
      return custom;
  }
  // Reached only by a value outside the enumerators, since each of them returns inside the switch.
  return custom;
}

InputType InputTypeOf(ContentType type, InputType custom) {
  if (type == ContentType::Password || type == ContentType::Pin) return InputType::Password;
  if (type == ContentType::Custom) return custom;
  return InputType::Standard;
}

// Looks at the text before insertion and changes nothing; the result is either the same character
// or 0.
char32_t ValidateChar(CharacterValidation v, std::string_view text, size_t pos, char32_t ch) {
  if (ch == 0) return 0;
  switch (v) {
    case CharacterValidation::None:
      // Control characters never enter a field, whatever it accepts.
      return ch < 0x20 || ch == 0x7F ? 0 : ch;
    case CharacterValidation::Integer:
    case CharacterValidation::Decimal: {
      bool signFirst = !text.empty() && text.front() == '-';
      // Nothing goes in front of a leading minus sign.
      if (signFirst && pos == 0) return 0;
      if (IsDigit(ch)) return ch;
      if (ch == '-' && pos == 0) return ch;
      // Point and comma share one allowance: "1.5" takes no further point and no comma.
      if (v == CharacterValidation::Decimal && (ch == '.' || ch == ',') &&
          text.find('.') == std::string_view::npos && text.find(',') == std::string_view::npos) {
        return ch;
      }
      return 0;
    }
    case CharacterValidation::Alphanumeric:
      return IsAsciiLetter(ch) || IsDigit(ch) ? ch : 0;
    case CharacterValidation::EmailAddress: {
      if (IsAsciiLetter(ch) || IsDigit(ch)) return ch;
      // Only the first '@' is taken, wherever it stands.
      if (ch == '@') return text.find('@') == std::string_view::npos ? ch : 0;
      if (kEmailSpecials.find(ch) != std::u32string_view::npos) return ch;
      if (ch == '.') {
        // No two dots in a row.
        char before = pos > 0 && pos <= text.size() ? text[pos - 1] : ' ';
        // Both neighbours of the insertion point count: in "a.b" a dot is refused at offset 1 and
        // at offset 2. Past either end a space stands in, so no byte outside the text is read.
        char after = pos < text.size() ? text[pos] : ' ';
        return before != '.' && after != '.' ? ch : 0;
      }
      return 0;
    }
  }
  return 0;
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i = Utf8Next(s, i)) ++n;
  return n;
}

// The lead byte announces the length, but the step stops early at the end of the text or at the
// first byte that is not a continuation. A stray continuation byte counts as length 1. Below the
// end the result is greater than `pos`, which is what lets the loops over it finish.
size_t Utf8Next(std::string_view s, size_t pos) {
  if (pos >= s.size()) return s.size();
  unsigned char c = static_cast<unsigned char>(s[pos]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  size_t end = pos + 1;
  while (end < s.size() && end < pos + len && IsContinuation(static_cast<unsigned char>(s[end]))) ++end;
  return end;
}

// Backs up over at most three continuation bytes, then checks the candidate with a forward step.
// For the bytes 61 C3 A9, offset 3 goes to 1; for 61 A9, offset 2 finds that 61 ends at 1, so it
// steps back a single byte.
size_t Utf8Prev(std::string_view s, size_t pos) {
  if (pos == 0) return 0;
  if (pos > s.size()) pos = s.size();
  size_t p = pos - 1;
  for (int back = 0; back < 3 && p > 0 && IsContinuation(static_cast<unsigned char>(s[p])); ++back) --p;
  // Only step onto a lead byte whose sequence really reaches `pos`.
  return Utf8Next(s, p) == pos ? p : pos - 1;
}

// Gives one code point for each Utf8Next step, so the result has Utf8Length(s) elements and can be
// indexed by character.
std::u32string Utf8Decode(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    size_t next = Utf8Next(s, i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    size_t len = next - i;
    if (len == 1) {
      cp = c;
    } else {
      // The mask drops the length bits of the lead byte: for C3 A9 it is 0x1F, leaving 3, and (3
      // << 6) | 0x29 gives 0xE9.
      cp = c & (0xFF >> (len + 1));
      for (size_t k = i + 1; k < next; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    }
    out.push_back(cp);
    i = next;
  }
  return out;
}

// Picks the shortest form for the value: 0x20AC becomes E2 82 AC. Values from 0x110000 up append
// nothing.
void Utf8Append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x110000) {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace zv::ui
