#pragma once
// The program's own status codes and how failures are reported to the user.

#include "platform/win32/win32_types.h"

constexpr HRESULT ENUM_NO_DEVICE_REPORTED = MakeStatus(0x81000002u);
constexpr HRESULT ENUM_NO_DEVICE_USABLE = MakeStatus(0x81000003u);
constexpr HRESULT ENUM_NO_DEFAULT_DEVICE = MakeStatus(0x81000004u);

constexpr HRESULT DISPLAY_NO_DIRECTDRAW = MakeStatus(0x82000001u);
constexpr HRESULT DISPLAY_NO_COOPERATIVE_LEVEL = MakeStatus(0x82000002u);
constexpr HRESULT DISPLAY_NO_DIRECT3D = MakeStatus(0x82000003u);
constexpr HRESULT DISPLAY_NO_DEVICE = MakeStatus(0x82000004u);
constexpr HRESULT DISPLAY_NO_DEPTH_BUFFER = MakeStatus(0x82000005u);
constexpr HRESULT DISPLAY_NO_VIEWPORT = MakeStatus(0x82000007u);
constexpr HRESULT DISPLAY_NO_PRIMARY = MakeStatus(0x82000008u);
constexpr HRESULT DISPLAY_NO_CLIPPER = MakeStatus(0x82000009u);
constexpr HRESULT DISPLAY_BAD_MODE = MakeStatus(0x8200000Au);
constexpr HRESULT DISPLAY_NO_BACK_BUFFER = MakeStatus(0x8200000Bu);
constexpr HRESULT DISPLAY_REFERENCES_LEFT = MakeStatus(0x8200000Cu);
constexpr HRESULT DISPLAY_DESKTOP_TOO_FEW_COLOURS = MakeStatus(0x8200000Eu);
constexpr HRESULT DISPLAY_NOT_READY = MakeStatus(0x8200000Fu);

enum ErrorKind {
  ERROR_FATAL = 1,     // the program is about to end
  ERROR_FALLBACK = 2,  // the program switches to the software rasterizer
};

// The text of the message box for a status and kind, as shown.
void FormatErrorMessage(HRESULT status, ErrorKind kind, char* buffer, int bufferSize);
