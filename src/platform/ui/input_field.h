#pragma once
// A single- or multi-line text entry. Typed characters pass the content type's check,
// then the game's own filter (onValidateInput), then the character limit. The label
// (textComponent) shows the text, masked for passwords; the placeholder shows while empty.
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/ref.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/text_input.h"
#include "platform/ui/ui_event.h"

namespace zv::ui {

class Button;

class InputField : public Selectable, public PointerClickHandler {
 public:
  // Returns the character to insert (possibly changed) or 0 to refuse it.
  using Validator = std::function<char32_t(const std::string& text, size_t pos, char32_t ch)>;

  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  Validator onValidateInput;
  int characterLimit = 0;  // 0: no limit
  bool multiLine = false;  // Enter starts a new line instead of ending the edit

  // Enter in a single-line field ends the edit and presses this (the form's action).
  Ref<Button> submitButton;

  UiEvent<const std::string&> onValueChanged;
  // When the edit ends: Enter, Escape, focus moving elsewhere, or DeactivateInputField.
  UiEvent<const std::string&> onEndEdit;

  const std::string& text() const { return text_; }
  // Applies the content type's check and the limit; notifies when the text changed.
  void SetText(std::string_view value);
  void SetTextWithoutNotify(std::string_view value);

  ContentType contentType() const { return contentType_; }
  void SetContentType(ContentType t);
  // Used when the content type is Custom.
  void SetCharacterValidation(CharacterValidation v) { customValidation_ = v; }
  void SetInputType(InputType t);
  CharacterValidation characterValidation() const { return ValidationOf(contentType_, customValidation_); }
  InputType inputType() const { return InputTypeOf(contentType_, customInputType_); }

  // What the label shows.
  std::string displayText() const;
  void ForceLabelUpdate();

  bool isFocused() const;
  void ActivateInputField();
  void DeactivateInputField();
  // Caret as a byte offset into text(), and as a character index.
  size_t caretPosition() const { return caret_; }
  void SetCaretPosition(size_t bytes);
  int caretIndex() const;
  // The selected characters as character indices [start, end); start == end: none.
  int selectionStartIndex() const;
  bool hasSelection() const { return anchor_ != caret_; }

  // Typing; the event system routes text and keys here while the field has the focus.
  void InsertText(std::string_view utf8);
  void HandleKey(UiKey key);

  void OnPointerClick(const PointerEventData&) override;

 protected:
  void Start() override { ForceLabelUpdate(); }
  void OnDisable() override;

 private:
  friend class UiSystem;
  void OnFocusGained();
  void OnFocusLost();
  std::string Sanitize(std::string_view value) const;
  void Changed();

  // Removes the selected text; false when nothing was selected.
  bool EraseSelection();

  std::string text_;
  size_t caret_ = 0;
  // The other end of the selection (byte offset); equal to caret_ when nothing is selected.
  size_t anchor_ = 0;
  ContentType contentType_ = ContentType::Standard;
  CharacterValidation customValidation_ = CharacterValidation::None;
  InputType customInputType_ = InputType::Standard;
};

}  // namespace zv::ui
