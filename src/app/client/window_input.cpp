#include "app/client/window_input.h"

#include <optional>

#include "app/client/sdl_keys.h"
#include "platform/input/input.h"
#include "platform/input/touch_controls.h"
#include "platform/ui/ui_system.h"

namespace zv::client {

namespace {

std::optional<ui::UiKey> UiKeyFor(SDL_Keycode k, Uint16 mod) {
  const bool ctrl = (mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  switch (k) {
    case SDLK_TAB: return (mod & KMOD_SHIFT) ? ui::UiKey::BackTab : ui::UiKey::Tab;
    case SDLK_a:
      if (ctrl) return ui::UiKey::SelectAll;
      return std::nullopt;
    case SDLK_BACKSPACE: return ui::UiKey::Backspace;
    case SDLK_DELETE: return ui::UiKey::Delete;
    case SDLK_LEFT: return ui::UiKey::Left;
    case SDLK_RIGHT: return ui::UiKey::Right;
    case SDLK_HOME: return ui::UiKey::Home;
    case SDLK_END: return ui::UiKey::End;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return ui::UiKey::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return ui::UiKey::Escape;
    default: return std::nullopt;
  }
}

}  // namespace

void WindowInput::BeginFrame(int drawableW, int drawableH, float pixelScaleX, float pixelScaleY) {
  w_ = drawableW;
  h_ = drawableH;
  sx_ = pixelScaleX;
  sy_ = pixelScaleY;
}

void WindowInput::KeyDown(const SDL_KeyboardEvent& k) {
  ui::UiSystem& ui = app_.scene().System<ui::UiSystem>();
  auto uiKey = UiKeyFor(k.keysym.sym, k.keysym.mod);
  if (k.repeat) {
    // held editing keys repeat in a field; a held Esc must not open and close the pause
    if (uiKey && *uiKey != ui::UiKey::Escape && ui.focusedField()) ui.KeyDown(*uiKey);
    return;
  }
  if (uiKey && ui.KeyDown(*uiKey)) return;
  if (!ui.focusedField()) app_.Service<Input>().KeyDown(KeyFromScancode(k.keysym.scancode));
}

ui::UiSystem& WindowInput::UiAt(Vec2 p) {
  // What survives scene loads (the ad overlay) lies over the scene's own interface.
  ui::UiSystem& over = app_.persistentScene().System<ui::UiSystem>();
  return over.PointerCaptured() || over.Raycast(p) ? over : app_.scene().System<ui::UiSystem>();
}

void WindowInput::PointerDown(Vec2 p) {
  Input& input = app_.Service<Input>();
  ui::UiSystem& ui = UiAt(p);
  // The interface comes first: a panel over the on-screen buttons takes the press.
  bool took = ui.PointerDown(p);
  if (!took) {
    TouchControls* tc = app_.FindObjectOfType<TouchControls>();
    // The point is converted to reference-canvas units: in a 2560 x 1440 drawable, pixel (1280,
    // 720) becomes (960, 540). The size test avoids a division by zero.
    heldButton_ = tc && w_ > 0 && h_ > 0 ? tc->ButtonAt(p / Vec2(w_ / 1920.f, h_ / 1080.f)) : nullptr;
    if (heldButton_) {
      input.SetVirtualButton(heldButton_, true);
      took = true;
    }
  }
  input.SetPointerOverInterface(took);
  input.PointerDown(p);
}

void WindowInput::PointerUp(Vec2 p) {
  Input& input = app_.Service<Input>();
  if (heldButton_) input.SetVirtualButton(heldButton_, false);
  heldButton_ = nullptr;
  // A release follows the capture and does no raycast, so a persistent interface holding the
  // pointer gets it even when the pointer has moved off.
  ui::UiSystem& over = app_.persistentScene().System<ui::UiSystem>();
  (over.PointerCaptured() ? over : app_.scene().System<ui::UiSystem>()).PointerUp(p);
  input.PointerUp();
  input.SetPointerOverInterface(false);
}

bool WindowInput::Handle(const SDL_Event& ev) {
  Input& input = app_.Service<Input>();
  ui::UiSystem& ui = app_.scene().System<ui::UiSystem>();
  switch (ev.type) {
    case SDL_QUIT: return false;
    case SDL_WINDOWEVENT:
      // Keys released while another window has focus send no key-up here, so they would otherwise
      // stay held.
      if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.ReleaseAll();
      break;
    case SDL_KEYDOWN: KeyDown(ev.key); break;
    case SDL_KEYUP: input.KeyUp(KeyFromScancode(ev.key.keysym.scancode)); break;
    case SDL_TEXTINPUT:
      if (!ui.TextInput(ev.text.text)) input.TextInput(ev.text.text);
      break;
    case SDL_FINGERDOWN: touchSeen_ = true; break;
    case SDL_MOUSEBUTTONDOWN:
      if (ev.button.button == SDL_BUTTON_LEFT) PointerDown({ev.button.x * sx_, ev.button.y * sy_});
      break;
    case SDL_MOUSEMOTION: {
      Vec2 p{ev.motion.x * sx_, ev.motion.y * sy_};
      UiAt(p).PointerMove(p);
      input.PointerMove(p);
      break;
    }
    case SDL_MOUSEBUTTONUP:
      if (ev.button.button == SDL_BUTTON_LEFT) PointerUp({ev.button.x * sx_, ev.button.y * sy_});
      break;
    case SDL_MOUSEWHEEL: {
      // A wheel event's x and y are scroll amounts, so the pointer position is asked for
      // separately.
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      if (!ui.Scroll({mx * sx_, my * sy_}, {static_cast<float>(ev.wheel.x), static_cast<float>(ev.wheel.y)})) {
        input.Scroll(static_cast<float>(ev.wheel.y));
      }
      break;
    }
    default: break;
  }
  return true;
}

}  // namespace zv::client
