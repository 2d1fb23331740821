#pragma once
// What an input field accepts, character by character, and how it shows its text.
#include <cstddef>
#include <string>
#include <string_view>

namespace zv::ui {

enum class ContentType { Standard, Alphanumeric, IntegerNumber, DecimalNumber, EmailAddress, Password, Pin, Custom };
enum class CharacterValidation { None, Integer, Decimal, Alphanumeric, EmailAddress };
enum class InputType { Standard, Password };

// The validation and masking a content type stands for (Custom keeps what it is given).
CharacterValidation ValidationOf(ContentType type, CharacterValidation custom);
InputType InputTypeOf(ContentType type, InputType custom);

// The character to insert at `pos` (a byte offset into `text`), or 0 to refuse it.
char32_t ValidateChar(CharacterValidation validation, std::string_view text, size_t pos, char32_t ch);

// UTF-8 helpers, tolerant of broken input (a stray byte counts as one character).
size_t Utf8Length(std::string_view s);
std::u32string Utf8Decode(std::string_view s);
void Utf8Append(std::string& out, char32_t c);
// Byte offset of the character boundary before / after `pos`.
size_t Utf8Prev(std::string_view s, size_t pos);
size_t Utf8Next(std::string_view s, size_t pos);

// Shown in place of each character of a password.
inline constexpr char kPasswordMask = '*';

}  // namespace zv::ui
