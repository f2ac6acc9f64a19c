#include "platform/win32/controls.h"

#include <cstring>
#include <memory>

#include "platform/win32/window_internals.h"

namespace {

constexpr const char* kControlClass = "VelmoraControl";

LRESULT ItemAdded(std::vector<ControlItem>& items, LPARAM text) {
  items.push_back(ControlItem{text ? reinterpret_cast<const char*>(text) : "", 0});
  return static_cast<LRESULT>(items.size() - 1);
}

LRESULT CopyItemText(const std::vector<ControlItem>& items, WPARAM index, LPARAM buffer) {
  if (index >= items.size() || !buffer) return CB_ERR;
  std::memcpy(reinterpret_cast<char*>(buffer), items[index].text.c_str(), items[index].text.size() + 1);
  return static_cast<LRESULT>(items[index].text.size());
}

LRESULT ControlProcedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  ControlState* state = GetControlState(control);
  if (!state) return DefWindowProcA(control, message, wParam, lParam);
  auto& items = state->items;
  switch (message) {
    case BM_GETCHECK: return state->checked ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK: state->checked = wParam == BST_CHECKED; return 0;
    case CB_ADDSTRING:
    case LB_ADDSTRING: return ItemAdded(items, lParam);
    case CB_GETCOUNT:
    case LB_GETCOUNT: return static_cast<LRESULT>(items.size());
    case CB_GETCURSEL: return state->selection;
    case CB_SETCURSEL:
      if (static_cast<std::intptr_t>(wParam) < 0 || wParam >= items.size()) {
        state->selection = -1;
        return CB_ERR;
      }
      state->selection = static_cast<int>(wParam);
      return state->selection;
    case CB_GETLBTEXT:
    case LB_GETTEXT: return CopyItemText(items, wParam, lParam);
    case CB_RESETCONTENT:
    case LB_RESETCONTENT:
      items.clear();
      state->selection = -1;
      return 0;
    case CB_GETITEMDATA: return wParam < items.size() ? items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
      if (wParam >= items.size()) return CB_ERR;
      items[wParam].data = lParam;
      return 0;
    case WM_DESTROY:
      if (state->picture) DeleteObject(state->picture);
      delete state;
      SetWindowExtra(control, nullptr);
      return 0;
    default: return DefWindowProcA(control, message, wParam, lParam);
  }
}

void RegisterControlClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ControlProcedure;
  windowClass.lpszClassName = kControlClass;
  RegisterClassA(&windowClass);
  registered = true;
}

void TellDialog(HWND control, WORD notification) {
  SendMessageA(GetParent(control), WM_COMMAND,
               static_cast<WPARAM>(static_cast<WORD>(GetDlgCtrlID(control))) | static_cast<WPARAM>(notification) << 16,
               reinterpret_cast<LPARAM>(control));
}

}  // namespace

HWND CreateControl(HWND dialog, ControlKind kind, int id, const char* text, int x, int y, int width, int height,
                   DWORD style) {
  RegisterControlClass();
  HWND control = CreateWindowExA(0, kControlClass, text, style | WS_CHILD, x, y, width, height, dialog,
                                 reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
  if (!control) return nullptr;
  auto* state = new ControlState;
  state->kind = kind;
  SetWindowExtra(control, state);
  return control;
}

ControlState* GetControlState(HWND control) { return static_cast<ControlState*>(GetWindowExtra(control)); }

void ClickControl(HWND control) {
  ControlState* state = GetControlState(control);
  if (!state || !IsWindowEnabled(control)) return;
  if (state->kind == ControlKind::CheckBox) state->checked = !state->checked;
  if (state->kind == ControlKind::CheckBox || state->kind == ControlKind::PushButton ||
      state->kind == ControlKind::DefaultPushButton)
    TellDialog(control, BN_CLICKED);
}

void ChooseComboItem(HWND control, int index) {
  ControlState* state = GetControlState(control);
  if (!state || state->kind != ControlKind::ComboBox || !IsWindowEnabled(control)) return;
  if (index < 0 || index >= static_cast<int>(state->items.size())) return;
  state->selection = index;
  TellDialog(control, CBN_SELENDOK);
}
