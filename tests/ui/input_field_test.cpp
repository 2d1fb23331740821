#include <gtest/gtest.h>

#include "ui_fixture.h"

namespace zv::ui {
namespace {

using testing::UiFixture;

// One character offered for insertion at pos in the existing text, and whether it should get in.
struct CharCase {
  CharacterValidation v;
  std::string text;
  size_t pos;
  char32_t ch;
  bool accepted;
};

// Acceptance depends on the text around the position as well as on the character. A digit before
// the minus of "-1" is refused, a point is refused in "1,5" because the comma already serves as
// separator, and an email address takes neither a second @ nor a dot next to another dot.
TEST(CharacterValidationTable, AcceptsWhatEachKindAllows) {
  using V = CharacterValidation;
  const CharCase cases[] = {
      {V::None, "", 0, U'x', true},          {V::None, "", 0, U'€', true},
      {V::None, "", 0, U'\t', false},        {V::None, "a", 1, U'\n', false},
      {V::Integer, "", 0, U'5', true},       {V::Integer, "", 0, U'-', true},
      {V::Integer, "12", 2, U'-', false},    {V::Integer, "-1", 0, U'3', false},
      {V::Integer, "-1", 0, U'-', false},    {V::Integer, "12", 1, U'a', false},
      {V::Integer, "12", 1, U'.', false},    {V::Decimal, "1", 1, U'.', true},
      {V::Decimal, "1.5", 3, U'.', false},   {V::Decimal, "1,5", 3, U'.', false},
      {V::Decimal, "", 0, U',', true},       {V::Decimal, "-", 1, U'7', true},
      {V::Alphanumeric, "", 0, U'a', true},  {V::Alphanumeric, "", 0, U'Z', true},
      {V::Alphanumeric, "", 0, U'7', true},  {V::Alphanumeric, "", 0, U' ', false},
      {V::Alphanumeric, "", 0, U'_', false}, {V::Alphanumeric, "", 0, U'é', false},
      {V::Alphanumeric, "", 0, U'-', false}, {V::EmailAddress, "a", 1, U'@', true},
      {V::EmailAddress, "a@b", 3, U'@', false}, {V::EmailAddress, "a.", 2, U'.', false},
      {V::EmailAddress, "a.b", 1, U'.', false}, {V::EmailAddress, "ab", 1, U'.', true},
      {V::EmailAddress, "a", 1, U'+', true}, {V::EmailAddress, "a", 1, U' ', false},
      {V::EmailAddress, "a", 1, U'é', false}, {V::EmailAddress, "a", 1, U'(', false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.v) << " '" << c.text << "' @" << c.pos << " U+" << std::hex
                                      << uint32_t(c.ch));
    // ValidateChar returns the character to insert, with 0 meaning refused, so the test compares
    // against 0 and not against the input.
    EXPECT_EQ(ValidateChar(c.v, c.text, c.pos, c.ch) != 0, c.accepted);
  }
}

// Offsets are in bytes while Utf8Length counts characters. The four characters take 1, 2, 3 and 4
// bytes, so stepping on from byte 1 lands on 3, and stepping back from the end at 10 lands on 6.
TEST(Utf8, StepsOverWholeCharacters) {
  std::string s = "aé€😀";
  EXPECT_EQ(Utf8Length(s), 4u);
  EXPECT_EQ(Utf8Decode(s), (std::u32string{U'a', U'é', U'€', U'😀'}));
  EXPECT_EQ(Utf8Next(s, 1), 3u);
  EXPECT_EQ(Utf8Prev(s, s.size()), s.size() - 4);
  EXPECT_EQ(Utf8Prev(s, 3), 1u);
  std::string round;
  for (char32_t c : Utf8Decode(s)) Utf8Append(round, c);
  EXPECT_EQ(round, s);
  // A broken sequence still moves forward one byte at a time.
  std::string broken = "a\xC3";
  // The lone lead byte counts as one character, so loops over damaged text still come to an end.
  EXPECT_EQ(Utf8Length(broken), 2u);
}

class InputFieldTest : public UiFixture {
 protected:
  InputFieldTest() {
    field = MakeField("Field", {100.f, 100.f, 400.f, 60.f});
    label = field->textComponent.get();
    // The field holds its placeholder as a more general type; the cast is valid because MakeField
    // stored a Text there.
    placeholder = static_cast<Text*>(field->placeholder.get());
  }
  InputField* MakeField(const std::string& name, Rect r) {
    Image* bg = Panel(name, nullptr, r);
    auto* f = bg->gameObject().AddComponent<InputField>();
    Text* t = Label(name + "Text", &bg->gameObject(), {0.f, 0.f, r.width, r.height}, "");
    Text* ph = Label(name + "Placeholder", &bg->gameObject(), {0.f, 0.f, r.width, r.height}, "Enter text...");
    f->textComponent = t;
    f->placeholder = ph;
    // Has to come after both labels are attached, so that the text and the placeholder's
    // visibility match the empty field from the start.
    f->ForceLabelUpdate();
    return f;
  }
  void Type(std::string_view s) { ui().TextInput(s); }

  InputField* field = nullptr;
  Text* label = nullptr;
  Text* placeholder = nullptr;
};

// Every case types the same ten characters. An integer keeps just the 3, since a minus is refused
// after a digit, and the password shows ten stars for eleven bytes because masking counts
// characters.
TEST_F(InputFieldTest, ContentTypesFilterTypedCharactersAndMaskPasswords) {
  struct C {
    ContentType type;
    std::string kept;
    std::string shown;
  };
  const C cases[] = {
      {ContentType::Standard, "Ab3 -.@x_é", "Ab3 -.@x_é"},
      {ContentType::Alphanumeric, "Ab3x", "Ab3x"},
      {ContentType::IntegerNumber, "3", "3"},
      {ContentType::DecimalNumber, "3.", "3."},
      {ContentType::EmailAddress, "Ab3-.@x_", "Ab3-.@x_"},
      {ContentType::Password, "Ab3 -.@x_é", "**********"},
      {ContentType::Pin, "3", "*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    // Emptied first because the later checks compare the whole text, which would otherwise still
    // hold the previous case's characters.
    field->SetText("");
    field->SetContentType(c.type);
    field->ActivateInputField();
    Type("Ab3 -.@x_é");
    EXPECT_EQ(field->text(), c.kept);
    EXPECT_EQ(label->text, c.shown);
    field->DeactivateInputField();
  }
}

TEST_F(InputFieldTest, SwitchingToStandardShowsAPasswordInTheClear) {
  field->SetContentType(ContentType::Password);
  field->SetText("secret1");
  EXPECT_EQ(label->text, "*******");
  field->SetContentType(ContentType::Standard);
  EXPECT_EQ(label->text, "secret1");
  field->SetContentType(ContentType::Password);
  EXPECT_EQ(label->text, "*******");
  // Typed text is never read as tags.
  field->SetContentType(ContentType::Standard);
  field->SetText("<b>x</b>");
  EXPECT_FALSE(label->richText);
}

TEST_F(InputFieldTest, GameFilterRunsAfterTheContentTypeAndCanReplaceCharacters) {
  field->SetContentType(ContentType::Alphanumeric);
  std::vector<char32_t> seen;
  // The returned character is the one inserted, and 0 drops it. From "ab-0c1" the minus never
  // arrives here, the 0 is dropped and the letters are raised, leaving "ABC1".
  field->onValidateInput = [&](const std::string&, size_t, char32_t ch) -> char32_t {
    seen.push_back(ch);
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 'A';
    return ch == '0' ? 0 : ch;
  };
  field->ActivateInputField();
  Type("ab-0c1");
  EXPECT_EQ(field->text(), "ABC1");
  // The filter never sees what the content type already refused.
  EXPECT_EQ(seen, (std::vector<char32_t>{'a', 'b', '0', 'c', '1'}));
}

// The limit counts characters, so five two-byte letters fit.
TEST_F(InputFieldTest, CharacterLimitHoldsForTypingAndForCode) {
  field->characterLimit = 5;
  field->ActivateInputField();
  Type("abcdefg");
  EXPECT_EQ(field->text(), "abcde");
  field->SetText("éééééééé");
  EXPECT_EQ(field->text(), "ééééé");
  field->SetContentType(ContentType::IntegerNumber);
  // Filtering comes before the limit: the letters go first and five digits remain. Cutting first
  // would leave "12ab3" and then just "123".
  field->SetText("12ab345678");
  EXPECT_EQ(field->text(), "12345");
}

// Backspace removes the three-byte character whole. Left then puts the caret between the remaining
// two, so the next Backspace takes the "a" before it. Delete later removes what follows the caret,
// again as one character.
TEST_F(InputFieldTest, EditingKeysWorkOnWholeCharacters) {
  field->ActivateInputField();
  Type("aé€");
  ui().KeyDown(UiKey::Backspace);
  EXPECT_EQ(field->text(), "aé");
  ui().KeyDown(UiKey::Left);
  ui().KeyDown(UiKey::Backspace);
  EXPECT_EQ(field->text(), "é");
  ui().KeyDown(UiKey::Home);
  Type("x");
  EXPECT_EQ(field->text(), "xé");
  EXPECT_EQ(field->caretIndex(), 1);
  ui().KeyDown(UiKey::Delete);
  EXPECT_EQ(field->text(), "x");
  ui().KeyDown(UiKey::End);
  Type("y");
  EXPECT_EQ(field->text(), "xy");
}

// A call to TextInput reports one change however many characters it carries, and an edit reports
// its end even if nothing was typed, which is why the second tap and the click elsewhere bring the
// count to 2.
TEST_F(InputFieldTest, EventsAndPlaceholder) {
  std::vector<std::string> changes, ends;
  field->onValueChanged.AddListener([&](const std::string& s) { changes.push_back(s); });
  field->onEndEdit.AddListener([&](const std::string& s) { ends.push_back(s); });
  EXPECT_TRUE(placeholder->enabled());

  Tap({150.f, 120.f});  // focuses the field
  ASSERT_TRUE(field->isFocused());
  EXPECT_TRUE(ui().TextInput("hi"));
  EXPECT_FALSE(placeholder->enabled());
  EXPECT_EQ(changes, (std::vector<std::string>{"hi"}));
  ui().KeyDown(UiKey::Enter);
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"hi"}));

  // Clicking elsewhere ends the edit too; typing then goes nowhere.
  Tap({150.f, 120.f});
  Tap({1500.f, 900.f});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_FALSE(ui().TextInput("zz"));
  EXPECT_EQ(field->text(), "hi");

  // Setting the same text again is no change.
  field->SetText("hi");
  EXPECT_EQ(changes.size(), 1u);
  // Skips the change event but still refreshes the display, so the placeholder returns.
  field->SetTextWithoutNotify("");
  EXPECT_EQ(changes.size(), 1u);
  EXPECT_TRUE(placeholder->enabled());
}

TEST_F(InputFieldTest, FocusMovesBetweenFieldsAndEndsTheFirstEdit) {
  InputField* second = MakeField("Second", {100.f, 300.f, 400.f, 60.f});
  int firstEnds = 0;
  field->onEndEdit.AddListener([&](const std::string&) { ++firstEnds; });
  Tap({150.f, 120.f});
  Type("a");
  Tap({150.f, 320.f});
  // Focusing the second field has already ended the first edit by the time the tap returns, so
  // each field keeps just its own letter.
  EXPECT_EQ(firstEnds, 1);
  EXPECT_TRUE(second->isFocused());
  Type("b");
  EXPECT_EQ(field->text(), "a");
  EXPECT_EQ(second->text(), "b");
}

TEST_F(InputFieldTest, NonInteractableFieldTakesNoFocusAndNoText) {
  field->SetInteractable(false);
  Tap({150.f, 120.f});
  EXPECT_FALSE(field->isFocused());
  field->SetInteractable(true);
  // Second case: the field gains focus while enabled and is switched off during the edit, so the
  // refusal has to happen when text arrives and not just on focusing.
  field->ActivateInputField();
  field->SetInteractable(false);
  Type("x");
  EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, SingleLineDropsNewlinesMultiLineKeepsThem) {
  field->ActivateInputField();
  Type("a\nb");
  EXPECT_EQ(field->text(), "ab");
  // Switched while the field keeps focus. From here Enter inserts a newline instead of ending the
  // edit, and a typed carriage return is stored as a newline.
  field->multiLine = true;
  ui().KeyDown(UiKey::Enter);
  Type("c\r");
  EXPECT_TRUE(field->isFocused());
  EXPECT_EQ(field->text(), "ab\nc\n");
}

// Deactivating the object reports the end of the edit once and clears the focused field, so later
// input does not go to a hidden field.
TEST_F(InputFieldTest, HidingTheFieldEndsItsEdit) {
  int ends = 0;
  field->onEndEdit.AddListener([&](const std::string&) { ++ends; });
  field->ActivateInputField();
  field->gameObject().SetActive(false);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(ui().focusedField(), nullptr);
}

}  // namespace
}  // namespace zv::ui
