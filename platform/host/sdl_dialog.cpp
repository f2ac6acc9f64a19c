// Dialogs on the SDL2 host: a window of their own whose controls Dear ImGui draws at the
// template's positions. Every click becomes the message a real control would send.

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

  IMGUI_CHECKVERSION();
  ImGuiContext* context = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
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

  const Uint32 windowId = SDL_GetWindowID(window);
  while (!DialogEnded(dialog)) {
    SDL_Event event;
    bool waited = SDL_WaitEventTimeout(&event, 50) != 0;
    while (waited) {
      ImGui_ImplSDL2_ProcessEvent(&event);
      const bool closing = (event.type == SDL_WINDOWEVENT && event.window.windowID == windowId &&
                            event.window.event == SDL_WINDOWEVENT_CLOSE) ||
                           event.type == SDL_QUIT ||
                           (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE &&
                            !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
      if (closing) SendMessageA(dialog, WM_CLOSE, 0, 0);
      waited = SDL_PollEvent(&event) != 0;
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

    // A click changes what the dialog shows, so it is passed on after the frame is drawn.
    std::function<void()> action;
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
        case ControlKind::DefaultPushButton:
          if (ImGui::Button(label.c_str(), Size(bounds))) action = [control] { ClickControl(control); };
          if (state->kind == ControlKind::DefaultPushButton && ImGui::IsKeyPressed(ImGuiKey_Enter) &&
              !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId))
            action = [control] { ClickControl(control); };
          break;
        case ControlKind::CheckBox: {
          bool checked = state->checked;
          if (ImGui::Checkbox(label.c_str(), &checked)) action = [control] { ClickControl(control); };
          break;
        }
        case ControlKind::ComboBox: {
          ImGui::SetNextItemWidth(Size(bounds).x);
          const char* preview = state->selection >= 0 ? state->items[state->selection].text.c_str() : "";
          if (ImGui::BeginCombo(("##combo" + std::to_string(i)).c_str(), preview, ImGuiComboFlags_HeightLarge)) {
            for (int item = 0; item < static_cast<int>(state->items.size()); ++item) {
              const bool selected = item == state->selection;
              if (ImGui::Selectable((state->items[item].text + "##" + std::to_string(item)).c_str(), selected))
                action = [control, item] { ChooseComboItem(control, item); };
              if (selected) ImGui::SetItemDefaultFocus();
            }
            ImGui::EndCombo();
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

    if (action) action();
  }

  for (SDL_Texture* picture : pictures)
    if (picture) SDL_DestroyTexture(picture);
  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context);
  SDL_DestroyRenderer(dialogRenderer);
  SDL_DestroyWindow(window);
}
