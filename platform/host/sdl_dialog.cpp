// Dialogs on the SDL2 host: a window of their own whose controls Dear ImGui draws at the
// template's positions. Every click becomes the message a real control would send. The keys
// belong to the dialog manager (IsDialogMessageA), which keeps the focus and the open list;
// Dear ImGui never sees a key, so its own keyboard navigation cannot compete, and it draws the
// focus, the default button and the open list as the dialog manager has them.

#include <SDL.h>
#include <imgui.h>
#include <imgui_freetype.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/font_lookup.h"
#include "platform/host/host_options.h"
#include "platform/host/sdl_host.h"
#include "platform/host/sdl_keys.h"
#include "platform/host/setup_answers.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/window_internals.h"

namespace {

// Dialog units to pixels: the classic 8-point face has 6 × 13 pixel base units (4 × 8
// dialog units), drawn half as large again for today's screens.
constexpr float kUnitX = 1.5f * 1.5f;
constexpr float kUnitY = 1.625f * 1.5f;

// Menu mnemonics ("&Stereo") are not drawn.
std::string Visible(const char* text) {
  std::string out;
  for (const char* c = text; *c; ++c)
    if (*c != '&' || c[1] == '&') out += *c;
  return out;
}

ImVec2 Position(const RECT& bounds) { return ImVec2(bounds.left * kUnitX, bounds.top * kUnitY); }
ImVec2 Size(const RECT& bounds) {
  return ImVec2((bounds.right - bounds.left) * kUnitX, (bounds.bottom - bounds.top) * kUnitY);
}

SDL_Texture* PictureTexture(SDL_Renderer* renderer, HBITMAP bitmap) {
  BITMAP description{};
  if (!bitmap || !GetObjectA(bitmap, sizeof description, &description)) return nullptr;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(description.bmWidth) * description.bmHeight);
  PixelTarget source;
  source.bits = static_cast<std::uint8_t*>(description.bmBits);
  source.width = description.bmWidth;
  source.height = description.bmHeight;
  source.pitch = description.bmWidthBytes;
  source.bitsPerPixel = description.bmBitsPixel;
  source.redMask = 0x00FF0000;
  source.greenMask = 0x0000FF00;
  source.blueMask = 0x000000FF;
  if (source.bitsPerPixel == 8) return nullptr;
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      const Rgb c = ReadPixel(source, x, y);
      pixels[static_cast<size_t>(y) * source.width + x] = 0xFF000000u | c.red << 16 | c.green << 8 | c.blue;
    }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                           source.width, source.height);
  if (texture) SDL_UpdateTexture(texture, nullptr, pixels.data(), source.width * 4);
  return texture;
}

void LoadDialogFont(const DialogLayout& layout) {
  ImGuiIO& io = ImGui::GetIO();
  const std::string file = FindFontFile(layout.font.c_str(), false);
  const float pixels = layout.points * 96.0f / 72.0f * 1.5f;
  io.Fonts->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  if (file.empty() || !io.Fonts->AddFontFromFileTTF(file.c_str(), pixels)) io.Fonts->AddFontDefault();
}

// The window an event is about; 0 for events about none (quitting, devices, ...).
Uint32 EventWindow(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    case SDL_TEXTINPUT: return event.text.windowID;
    case SDL_TEXTEDITING: return event.edit.windowID;
    case SDL_MOUSEMOTION: return event.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return event.button.windowID;
    case SDL_MOUSEWHEEL: return event.wheel.windowID;
    default: return 0;
  }
}

// Hands a key or a typed character to the dialog manager, as the message the focused control
// would get.
void FeedKey(HWND dialog, const SDL_Event& event) {
  HWND focus = GetFocus();
  MSG message{};
  message.hwnd = focus && GetParent(focus) == dialog ? focus : dialog;
  if (event.type == SDL_TEXTINPUT) {
    // Letters typed with Alt or Ctrl held came as keys already.
    const auto typed = static_cast<unsigned char>(event.text.text[0]);
    if ((SDL_GetModState() & (KMOD_ALT | KMOD_CTRL | KMOD_GUI)) || typed == 0 || typed >= 0x80 ||
        event.text.text[1] != 0)
      return;
    message.message = WM_CHAR;
    message.wParam = typed;
    IsDialogMessageA(dialog, &message);
    return;
  }
  // Shift matters only with another key (Shift+Tab): its state is brought up to date first.
  const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
  if (shift != (GetKeyState(VK_SHIFT) < 0)) {
    MSG shiftKey = message;
    shiftKey.message = shift ? WM_KEYDOWN : WM_KEYUP;
    shiftKey.wParam = VK_SHIFT;
    IsDialogMessageA(dialog, &shiftKey);
  }
  const MSG key = KeyMessage(message.hwnd, event.key);
  if (!key.message) return;
  message = key;
  IsDialogMessageA(dialog, &message);
}

// A control's focus ring and, for the button Enter presses, the heavier frame of a default button.
void DrawFocus(ImDrawList* drawList, HWND dialog, HWND control) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  if (control == DialogEnterButton(dialog))
    drawList->AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Text), ImGui::GetStyle().FrameRounding, 0, 2.0f);
  if (control == GetFocus())
    drawList->AddRect(ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3),
                      ImGui::GetColorU32(ImGuiCol_NavHighlight), 2.0f, 0, 2.0f);
}

// The closed box of a drop-down list: its selection and the arrow.
void DrawComboBox(ImDrawList* drawList, const ControlState& state, ImVec2 origin, ImVec2 size) {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 end(origin.x + size.x, origin.y + size.y);
  const bool hovered = ImGui::IsItemHovered();
  drawList->AddRectFilled(origin, end, ImGui::GetColorU32(hovered ? ImGuiCol_FrameBgHovered : ImGuiCol_FrameBg),
                          style.FrameRounding);
  drawList->AddRect(origin, end, ImGui::GetColorU32(ImGuiCol_Border), style.FrameRounding);
  const float arrowLeft = end.x - size.y;
  drawList->AddRectFilled(ImVec2(arrowLeft, origin.y + 1), ImVec2(end.x - 1, end.y - 1),
                          ImGui::GetColorU32(hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button), style.FrameRounding);
  const ImVec2 centre(arrowLeft + size.y * 0.5f, origin.y + size.y * 0.5f);
  const float r = size.y * 0.2f;
  drawList->AddTriangleFilled(ImVec2(centre.x - r, centre.y - r * 0.5f), ImVec2(centre.x + r, centre.y - r * 0.5f),
                              ImVec2(centre.x, centre.y + r * 0.6f), ImGui::GetColorU32(ImGuiCol_Text));
  if (state.selection < 0) return;
  drawList->PushClipRect(origin, ImVec2(arrowLeft, end.y), true);
  drawList->AddText(ImVec2(origin.x + style.FramePadding.x, origin.y + style.FramePadding.y),
                    ImGui::GetColorU32(ImGuiCol_Text), state.items[state.selection].text.c_str());
  drawList->PopClipRect();
}

// What the host keeps of a combo box's open list between frames.
struct ListView {
  bool shown = false;   // opened in Dear ImGui
  int markShown = -2;   // the mark last scrolled to
};

}  // namespace

void SdlHost::RunDialog(HWND dialog) {
  const DialogLayout* layout = GetDialogLayout(dialog);
  if (!layout) return;
  if (CurrentHostOptions().pressOk) {
    AnswerSetupDialog(dialog, CurrentHostOptions());
    return;
  }
  const int width = static_cast<int>(layout->width * kUnitX);
  const int height = static_cast<int>(layout->height * kUnitY);
  SDL_Window* window = SDL_CreateWindow(layout->caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        width, height, 0);
  SDL_Renderer* dialogRenderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (window && !dialogRenderer) dialogRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!dialogRenderer) {
    if (window) SDL_DestroyWindow(window);
    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return;
  }
  SDL_RaiseWindow(window);

  IMGUI_CHECKVERSION();
  // A dialog opened from this one (the About box) has a context of its own and leaves none
  // current when it ends: every return from the program's code makes this one current again.
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGui::GetStyle().FrameBorderSize = 1.0f;
  LoadDialogFont(*layout);
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  ImGui_ImplSDLRenderer_Init(dialogRenderer);

  std::vector<SDL_Texture*> pictures;
  const std::vector<HWND> controls = ChildWindows(dialog);
  for (HWND control : controls) {
    const ControlState* state = GetControlState(control);
    pictures.push_back(state && state->kind == ControlKind::Picture ? PictureTexture(dialogRenderer, state->picture)
                                                                    : nullptr);
  }
  std::vector<ListView> lists(controls.size());

  const Uint32 windowId = SDL_GetWindowID(window);
  while (!DialogEnded(dialog)) {
    SDL_Event event;
    bool waited = SDL_WaitEventTimeout(&event, 50) != 0;
    while (waited && !DialogEnded(dialog)) {
      const Uint32 about = EventWindow(event);
      const bool key = event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT;
      if (key && about == windowId) {
        FeedKey(dialog, event);
        ImGui::SetCurrentContext(context);
      } else if (!key && (about == 0 || about == windowId)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
      }
      const bool closing = (event.type == SDL_WINDOWEVENT && about == windowId &&
                            event.window.event == SDL_WINDOWEVENT_CLOSE) ||
                           event.type == SDL_QUIT;
      if (closing) SendMessageA(dialog, WM_CLOSE, 0, 0);
      waited = !DialogEnded(dialog) && SDL_PollEvent(&event) != 0;
    }
    if (DialogEnded(dialog)) break;

    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width), static_cast<float>(height)));
    ImGui::Begin("##dialog", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImDrawList* drawList = ImGui::GetWindowDrawList();

    // A click changes what the dialog shows, so it is passed on after the frame is drawn; a
    // control pressed with the mouse takes the focus first, as it would from a key.
    std::vector<std::function<void()>> actions;
    const auto focusOnPress = [&actions](HWND control) {
      if (ImGui::IsItemActivated()) actions.push_back([control] { SetFocus(control); });
    };
    for (size_t i = 0; i < controls.size(); ++i) {
      HWND control = controls[i];
      ControlState* state = GetControlState(control);
      if (!state || !IsWindowVisible(control)) continue;
      const RECT bounds = WindowBounds(control);
      const std::string text = Visible(WindowText(control));
      const std::string label = text + "##" + std::to_string(i);
      ImGui::PushID(static_cast<int>(i));
      ImGui::SetCursorPos(Position(bounds));
      ImGui::BeginDisabled(!IsWindowEnabled(control));
      switch (state->kind) {
        case ControlKind::GroupBox: {
          const ImVec2 origin = ImGui::GetCursorScreenPos();
          const ImVec2 size = Size(bounds);
          const float middle = ImGui::GetTextLineHeight() * 0.5f;
          drawList->AddRect(ImVec2(origin.x, origin.y + middle), ImVec2(origin.x + size.x, origin.y + size.y),
                            ImGui::GetColorU32(ImGuiCol_Border));
          const ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
          drawList->AddRectFilled(ImVec2(origin.x + 6, origin.y), ImVec2(origin.x + 10 + textSize.x, origin.y + textSize.y),
                                  ImGui::GetColorU32(ImGuiCol_WindowBg));
          drawList->AddText(ImVec2(origin.x + 8, origin.y), ImGui::GetColorU32(ImGuiCol_Text), text.c_str());
          break;
        }
        case ControlKind::Label: ImGui::TextUnformatted(text.c_str()); break;
        case ControlKind::PushButton:
        case ControlKind::DefaultPushButton: {
          // Held down by Space: drawn pressed until the key comes up.
          if (state->pushed) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
          if (ImGui::Button(label.c_str(), Size(bounds))) actions.push_back([control] { ClickControl(control); });
          if (state->pushed) ImGui::PopStyleColor();
          focusOnPress(control);
          DrawFocus(drawList, dialog, control);
          break;
        }
        case ControlKind::CheckBox: {
          bool checked = state->checked;
          if (ImGui::Checkbox(label.c_str(), &checked)) actions.push_back([control] { ClickControl(control); });
          focusOnPress(control);
          DrawFocus(drawList, dialog, control);
          break;
        }
        case ControlKind::ComboBox: {
          // The template's height is the box with its list open.
          const ImVec2 origin = ImGui::GetCursorScreenPos();
          const ImVec2 box(Size(bounds).x, ImGui::GetFrameHeight());
          ImGui::InvisibleButton("##box", box);
          if (ImGui::IsItemActivated()) {
            const bool drop = !state->dropped;
            actions.push_back([control, drop] {
              SetFocus(control);
              DropComboList(control, drop);
            });
          }
          DrawComboBox(drawList, *state, origin, box);
          DrawFocus(drawList, dialog, control);

          ListView& list = lists[i];
          const bool open = ImGui::IsPopupOpen("##list");
          if (state->dropped && !list.shown) {
            ImGui::OpenPopup("##list");
            list.shown = true;
            list.markShown = -2;
          } else if (state->dropped && !open) {
            // Dear ImGui closed it for a click elsewhere: the list closes choosing nothing.
            actions.push_back([control] { DropComboList(control, false); });
            list.shown = false;
          } else if (!state->dropped) {
            list.shown = false;
          }
          if (list.shown || open) {
            // As long as the template allows, within the dialog's window: below the box, or
            // above it where there is more room there.
            const float line = ImGui::GetTextLineHeightWithSpacing();
            const float wanted = std::min(static_cast<float>(state->items.size()) * line + 4.0f,
                                          std::max(Size(bounds).y - box.y, line));
            const float below = static_cast<float>(height) - (origin.y + box.y) - 2.0f;
            const float above = origin.y - 2.0f;
            const bool upwards = wanted > below && above > below;
            const float listHeight = std::min(wanted, upwards ? above : below);
            ImGui::SetNextWindowPos(ImVec2(origin.x, upwards ? origin.y - listHeight - 2.0f : origin.y + box.y));
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(1, 1));
            if (ImGui::BeginPopup("##list")) {
              if (!state->dropped) ImGui::CloseCurrentPopup();
              ImGui::BeginChild("##items", ImVec2(box.x - 2, listHeight));
              for (int item = 0; item < static_cast<int>(state->items.size()); ++item) {
                const bool marked = item == state->highlight;
                if (ImGui::Selectable((state->items[item].text + "##" + std::to_string(item)).c_str(), marked))
                  actions.push_back([control, item] { ChooseComboItem(control, item); });
                if (marked && list.markShown != item) ImGui::SetScrollHereY();
              }
              list.markShown = state->highlight;
              ImGui::EndChild();
              ImGui::EndPopup();
            }
            ImGui::PopStyleVar();
          }
          break;
        }
        case ControlKind::ListBox:
          if (ImGui::BeginListBox(("##list" + std::to_string(i)).c_str(), Size(bounds))) {
            for (const ControlItem& item : state->items) ImGui::TextUnformatted(item.text.c_str());
            ImGui::EndListBox();
          }
          break;
        case ControlKind::Picture:
          if (pictures[i]) {
            const ImVec2 origin = ImGui::GetCursorScreenPos();
            const ImVec2 size = Size(bounds);
            ImGui::Image(static_cast<ImTextureID>(pictures[i]), size);
            if (state->sunken)
              drawList->AddRect(origin, ImVec2(origin.x + size.x, origin.y + size.y), IM_COL32(120, 120, 120, 255));
          }
          break;
      }
      ImGui::EndDisabled();
      ImGui::PopID();
    }
    ImGui::End();
    ImGui::Render();
    SDL_SetRenderDrawColor(dialogRenderer, 240, 240, 240, 255);
    SDL_RenderClear(dialogRenderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(dialogRenderer);

    for (const auto& action : actions) {
      if (DialogEnded(dialog)) break;
      action();
    }
    ImGui::SetCurrentContext(context);
  }

  for (SDL_Texture* picture : pictures)
    if (picture) SDL_DestroyTexture(picture);
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context);
  SDL_DestroyRenderer(dialogRenderer);
  SDL_DestroyWindow(window);
}
