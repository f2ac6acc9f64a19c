/*
 * Maps SDL key codes to virtual keys and builds key messages from them. An unmapped key becomes 0,
 * and KeyMessage then leaves the message number 0 too.
 */
#include "platform/host/sdl_keys.h"

WORD VirtualKey(SDL_Keycode key) {
  // SDL's letter codes run from lower-case 'a', virtual keys from upper-case 'A': SDLK_c gives 'A'
  // + 2, which is 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<WORD>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<WORD>('0' + (key - SDLK_0));
  if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<WORD>(0x70 + (key - SDLK_F1));
  switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    default: return 0;
  }
}

MSG KeyMessage(HWND window, const SDL_KeyboardEvent& event) {
  MSG message{};
  message.hwnd = window;
  message.wParam = VirtualKey(event.keysym.sym);
  // The window is already filled in here, so only the message number tells that the key is unused.
  if (!message.wParam) return message;
  const bool alt = (event.keysym.mod & KMOD_ALT) != 0;
  const bool down = event.type == SDL_KEYDOWN;
  message.message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  // Repeat count 1; bit 30 says the key was down already (held and repeating).
  message.lParam = 1 | (alt ? KF_ALTDOWN_FLAG : 0) | (event.repeat ? LPARAM{1} << 30 : 0);
  return message;
}
