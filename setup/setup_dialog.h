#pragma once
// The dialog that lets the user choose the display device, mode and window mode and the sound
// settings before the demo starts.

#include "platform/win32/window_system.h"
#include "setup/device_catalog.h"

// Dialog resources and controls.
constexpr WORD SETUP_DIALOG = 144;
constexpr WORD ABOUT_DIALOG = 143;
constexpr int IDC_DEVICE = 1000;
constexpr int IDC_MODE = 1001;
constexpr int IDC_WINDOW_MODE = 1012;
constexpr int IDC_STEREO = 1013;
constexpr int IDC_SYSTEM_INFO = 1015;
constexpr int IDC_SOUND_OUTPUT = 1023;
constexpr int IDC_SOUND_DEVICE = 1024;
constexpr int IDC_MIXER = 1025;
constexpr int IDC_OUTPUT_RATE = 1028;
constexpr int IDC_VOLUME = 1031;
constexpr int IDC_ABOUT = 143;

// The sound output rate in Hz chosen in the dialog.
extern int OutputRate;

// S_OK when the dialog ended with OK (the choice is then in *selected and its record), E_FAIL
// when it was cancelled (a quit message has then been posted).
HRESULT ShowSetupDialog(DeviceInfo** selected);
void FillGraphicsLists(HWND dialog, const DeviceInfo& device, DWORD modeIndex, BOOL windowed, BOOL stereo);
