/*
 * Turns a status code into the text of a message box. ReportError has FormatErrorMessage join the
 * text for the status, an optional hint and a closing line that depends on the kind of error, then
 * shows the result.
 */
#include "app/error_report.h"

#include <cstdio>

#include "app/app_framework.h"

namespace {

// DirectDraw's code 380 (0x17C) in its facility 0x876.
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY_STATUS = MakeStatus(0x8876017Cu);
constexpr int kMessageLength = 512;

struct ErrorText {
  HRESULT status;
  const char* text;
};

// Searched from the top, the first match winning. A status without an entry, such as
// DISPLAY_NOT_READY, gets kGenericText.
constexpr ErrorText kErrorTexts[] = {
    {E_OUTOFMEMORY, "Not enough memory!"},
    {ENUM_NO_DEVICE_REPORTED, "Enumeration failed. Your system may be in an\nunstable state and need to be rebooted"},
    {ENUM_NO_DEVICE_USABLE,
     "Could not find any compatible devices.\n\nTry enabling the reference rasterizer using\nEnableRefRast.reg."},
    {ENUM_NO_DEFAULT_DEVICE, "Could not find any compatible Direct3D\ndevices."},
    {DISPLAY_NO_DIRECTDRAW, "No DirectDraw"},
    {DISPLAY_NO_COOPERATIVE_LEVEL, "Could not set Cooperative Level"},
    {DISPLAY_NO_DIRECT3D, "No Direct3D"},
    {DISPLAY_NO_DEVICE, "Could not create the Direct3DDevice object."},
    {DISPLAY_NO_DEPTH_BUFFER, "No ZBuffer"},
    {DISPLAY_NO_VIEWPORT, "No Viewport"},
    {DISPLAY_NO_PRIMARY, "No primary"},
    {DISPLAY_NO_CLIPPER, "No Clipper"},
    {DISPLAY_BAD_MODE, "Bad display mode"},
    {DISPLAY_NO_BACK_BUFFER, "No backbuffer"},
    {DISPLAY_REFERENCES_LEFT,
     "A DDraw object has a non-zero reference\ncount (meaning it was not properly cleaned up)."},
    {DISPLAY_DESKTOP_TOO_FEW_COLOURS,
     "This sample requires a 16-bit (or higher) display mode\nto run in a window.\n\nPlease switch your desktop "
     "settings accordingly."},
    {DDERR_OUTOFVIDEOMEMORY_STATUS, "There was insufficient video memory to use the\nhardware device."},
};

constexpr const char* kGenericText = "Generic application error.\n\nEnable debug output for detailed information.";

const char* TextFor(HRESULT status) {
  for (const ErrorText& entry : kErrorTexts)
    if (entry.status == status) return entry.text;
  return kGenericText;
}

}  // namespace

void FormatErrorMessage(HRESULT status, ErrorKind kind, char* buffer, int bufferSize) {
  const bool fallback = kind == ERROR_FALLBACK;
  // The hint about the display mode appears only when a device could not be created and the
  // software one is about to replace it.
  const char* chipset = (fallback && status == DISPLAY_NO_DEVICE)
                            ? "\nThe 3D hardware chipset may not support\nrendering in the current display mode."
                            : "";
  const char* suffix = fallback ? "\n\nSwitching to software rasterizer." : "\n\nThis sample will now exit.";
  // Cuts a text that is too long and still ends it with a zero, provided bufferSize is at least 1.
  std::snprintf(buffer, static_cast<size_t>(bufferSize), "%s%s%s", TextFor(status), chipset, suffix);
}

void AppFramework::ReportError(HRESULT status, ErrorKind kind) {
  char message[kMessageLength];
  FormatErrorMessage(status, kind, message, sizeof message);
  // The box has no owner window, so it also works for failures before the main window exists. It
  // blocks until dismissed, so OpenDisplay tries the software device only after the user has
  // answered.
  MessageBoxA(nullptr, message, title, kind == ERROR_FALLBACK ? MB_ICONWARNING : MB_ICONERROR);
}
