#include "platform/ui/input_field.h"

#include "platform/core/scene.h"
#include "platform/ui/ui_system.h"

namespace zv::ui {

std::string InputField::Sanitize(std::string_view value) const {
  CharacterValidation v = characterValidation();
  std::string out;
  size_t count = 0;
  for (char32_t ch : Utf8Decode(value)) {
    // The limit counts kept characters only: with a limit of 3 and a check that takes just digits,
    // "a1b2c3" becomes "123".
    if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
    bool newline = ch == '\n' && multiLine && v == CharacterValidation::None;
    char32_t c = newline ? ch : ValidateChar(v, out, out.size(), ch);
    if (c == 0) continue;
    Utf8Append(out, c);
    ++count;
  }
  return out;
}

void InputField::SetTextWithoutNotify(std::string_view value) {
  text_ = Sanitize(value);
  caret_ = anchor_ = text_.size();
  ForceLabelUpdate();
}

void InputField::SetText(std::string_view value) {
  std::string before = text_;
  SetTextWithoutNotify(value);
  if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetContentType(ContentType t) {
  contentType_ = t;
  ForceLabelUpdate();
}

void InputField::SetInputType(InputType t) {
  customInputType_ = t;
  ForceLabelUpdate();
}

std::string InputField::displayText() const {
  if (inputType() != InputType::Password) return text_;
  // One mask per character, not per byte, so a two-byte letter shows as a single mask.
  return std::string(Utf8Length(text_), kPasswordMask);
}

void InputField::ForceLabelUpdate() {
  if (Text* label = textComponent.get()) {
    // Typed text is shown as typed, never read as tags.
    label->richText = false;
    label->text = displayText();
  }
  if (Graphic* ph = placeholder.get()) {
    if (ph->enabled() != text_.empty()) ph->SetEnabled(text_.empty());
  }
}

void InputField::Changed() {
  ForceLabelUpdate();
  onValueChanged.Invoke(text_);
}

bool InputField::isFocused() const { return scene().System<UiSystem>().focusedField() == this; }

void InputField::ActivateInputField() {
  if (!IsInteractable()) return;
  scene().System<UiSystem>().SetFocus(this);
}

void InputField::DeactivateInputField() {
  if (isFocused()) scene().System<UiSystem>().SetFocus(nullptr);
}

void InputField::OnFocusGained() { caret_ = anchor_ = text_.size(); }

void InputField::OnFocusLost() { onEndEdit.Invoke(text_); }

void InputField::OnDisable() {
  Selectable::OnDisable();
  DeactivateInputField();
}

void InputField::SetCaretPosition(size_t bytes) {
  bytes = std::min(bytes, text_.size());
  // Land on a character boundary.
  while (bytes > 0 && bytes < text_.size() && (static_cast<unsigned char>(text_[bytes]) & 0xC0) == 0x80) --bytes;
  caret_ = anchor_ = bytes;
}

int InputField::caretIndex() const { return static_cast<int>(Utf8Length(std::string_view(text_).substr(0, caret_))); }

int InputField::selectionStartIndex() const {
  return static_cast<int>(Utf8Length(std::string_view(text_).substr(0, anchor_)));
}

bool InputField::EraseSelection() {
  if (!hasSelection()) return false;
  const size_t from = std::min(anchor_, caret_), to = std::max(anchor_, caret_);
  text_.erase(from, to - from);
  caret_ = anchor_ = from;
  return true;
}

void InputField::InsertText(std::string_view utf8) {
  if (!IsInteractable()) return;
  CharacterValidation v = characterValidation();
  // typing replaces what is selected
  bool changed = EraseSelection();
  for (char32_t ch : Utf8Decode(utf8)) {
    if (ch == '\r') ch = '\n';
    if (ch == '\n' && !multiLine) continue;
    if (characterLimit > 0 && Utf8Length(text_) >= static_cast<size_t>(characterLimit)) break;
    char32_t c = ch == '\n' ? (v == CharacterValidation::None ? ch : 0) : ValidateChar(v, text_, caret_, ch);
    if (c != 0 && onValidateInput) c = onValidateInput(text_, caret_, c);
    if (c == 0) continue;
    std::string enc;
    Utf8Append(enc, c);
    text_.insert(caret_, enc);
    caret_ += enc.size();
    anchor_ = caret_;
    changed = true;
  }
  if (changed) Changed();
}

void InputField::HandleKey(UiKey key) {
  if ((key == UiKey::Backspace || key == UiKey::Delete) && IsInteractable() && EraseSelection()) {
    Changed();
    return;
  }
  // a move ends the selection where the caret goes
  const bool selectAll = key == UiKey::SelectAll;
  switch (key) {
    case UiKey::SelectAll:
      anchor_ = 0;
      caret_ = text_.size();
      break;
    case UiKey::Tab:
    case UiKey::BackTab:
      break;
    case UiKey::Backspace:
      if (caret_ > 0 && IsInteractable()) {
        size_t prev = Utf8Prev(text_, caret_);
        text_.erase(prev, caret_ - prev);
        caret_ = prev;
        Changed();
      }
      break;
    case UiKey::Delete:
      if (caret_ < text_.size() && IsInteractable()) {
        text_.erase(caret_, Utf8Next(text_, caret_) - caret_);
        Changed();
      }
      break;
    case UiKey::Left:
      caret_ = Utf8Prev(text_, caret_);
      break;
    case UiKey::Right:
      caret_ = Utf8Next(text_, caret_);
      break;
    case UiKey::Home:
      caret_ = 0;
      break;
    case UiKey::End:
      caret_ = text_.size();
      break;
    case UiKey::Enter:
      if (multiLine) {
        InsertText("\n");
      } else {
        DeactivateInputField();
      }
      break;
    case UiKey::Escape:
      DeactivateInputField();
      break;
  }
  if (!selectAll) anchor_ = caret_;
}

void InputField::OnPointerClick(const PointerEventData&) { ActivateInputField(); }

}  // namespace zv::ui
