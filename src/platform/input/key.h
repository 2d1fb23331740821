#pragma once
#include <cstdint>

namespace zv {

// Keyboard keys the game looks at; the client maps the window system's codes onto them.
enum class Key : uint8_t {
  None,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Keypad0, Keypad1, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9,
  KeypadPlus, KeypadMinus, KeypadPeriod, KeypadEnter,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  Space, Return, Escape, Backspace, Tab, LeftShift, RightShift, LeftControl, RightControl,
  Count
};

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

}  // namespace zv
