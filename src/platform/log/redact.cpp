/*
 * Copies the text through one character at a time and, at each '=' or ':', looks back for a field
 * name. If IsSecretFieldName accepts that name, the value after the separator is replaced by the
 * mark and copying resumes where the value ends. Looking back reads the input, not the output, so
 * marks already written do not disturb it.
 */
#include "platform/log/redact.h"

#include <algorithm>
#include <cctype>

namespace zv {
namespace {

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// End of a quoted value starting after the opening quote at `open`; honours backslash escapes.
std::size_t QuotedEnd(std::string_view text, std::size_t open) {
  const char quote = text[open];
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      // Steps over the escaped character, so an escaped quote does not end the value.
      ++i;
    } else if (text[i] == quote) {
      return i;
    }
  }
  // Without a closing quote the value runs to the end of the text, so a message cut off inside it
  // is still masked.
  return text.size();
}

std::size_t FindFirstOf(std::string_view text, std::size_t from, std::string_view stops) {
  const std::size_t at = text.find_first_of(stops, from);
  return at == std::string_view::npos ? text.size() : at;
}

}  // namespace

bool IsSecretFieldName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::any_of(kSecretFieldMarks.begin(), kSecretFieldMarks.end(),
                     [&](std::string_view mark) { return lower.find(mark) != std::string::npos; });
}

std::string RedactSecrets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const char sep = text[i];
    out.push_back(sep);
    ++i;
    if (sep != '=' && sep != ':') continue;

    // The field name just before the separator: `name=`, `name:`, `"name":`, `"name" :`.
    std::size_t end = i - 1;
    while (sep == ':' && end > 0 && IsSpace(text[end - 1])) --end;
    const bool quotedName = end > 0 && (text[end - 1] == '"' || text[end - 1] == '\'');
    if (quotedName) --end;
    std::size_t begin = end;
    while (begin > 0 && IsNameChar(text[begin - 1])) --begin;
    if (begin == end || !IsSecretFieldName(text.substr(begin, end - begin))) continue;

    std::size_t v = i;
    while (sep == ':' && v < text.size() && IsSpace(text[v])) ++v;
    out.append(text.substr(i, v - i));
    if (v >= text.size()) break;

    std::size_t valueBegin = v;
    std::size_t valueEnd;
    std::size_t resume;
    if (text[v] == '"' || text[v] == '\'') {
      valueBegin = v + 1;
      valueEnd = QuotedEnd(text, v);
      out.push_back(text[v]);
      resume = valueEnd;  // the closing quote is copied by the main loop
    } else if (sep == '=') {
      valueEnd = FindFirstOf(text, v, "&;, \t\r\n\"'");
      resume = valueEnd;
    } else if (quotedName) {
      // An unquoted JSON value: {"token": 12, "a": 1} becomes {"token": ***, "a": 1}.
      valueEnd = FindFirstOf(text, v, ",}] \t\r\n");
      resume = valueEnd;
    } else {
      // A header line: everything up to the end of the line ("Bearer abc").
      valueEnd = FindFirstOf(text, v, "\r\n");
      resume = valueEnd;
    }
    // An empty value gets no mark: "token=&x=1" comes out unchanged.
    if (valueEnd > valueBegin) out.append(kRedactedMark);
    // Jumping past the value also keeps any '=' or ':' inside it from being taken as a new
    // separator.
    i = resume;
  }
  return out;
}

}  // namespace zv
