/*
 * Runs a modal dialog that edits records of the device catalogue and the sound settings.
 * SetupProcedure receives the caller's device pointer through the dialog parameter and keeps it in
 * SelectedDevice for the later messages. OnCommand reads the graphics controls, lets
 * OnSelectionConfirmed adjust those values when a list choice was made, and rebuilds the graphics
 * controls through FillGraphicsLists. Graphics choices are written to the catalogue only on OK,
 * whereas the sound output, volume and rate are applied as soon as they are picked.
 */
#include "setup/setup_dialog.h"

#include <cstdio>
#include <string>

#include "platform/sound/fmod.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/resources.h"
#include "setup/system_lines.h"

int OutputRate = 0;

namespace {

DeviceInfo** SelectedDevice = nullptr;

struct OutputChoice {
  const char* text;
  int output;
};
// A combo box position is used directly as an index into this table, so the order here must stay
// the order of the list.
constexpr OutputChoice kOutputs[] = {
    {"Direct Sound", FSOUND_OUTPUT_DSOUND},
    {"Windows Multimedia WaveOut", FSOUND_OUTPUT_WINMM},
    {"A3D", FSOUND_OUTPUT_A3D},
    {"NoSound", FSOUND_OUTPUT_NOSOUND},
};
// Index of the NoSound row above; reordering kOutputs means changing it too.
constexpr int kNoSoundPosition = 3;

struct MixerChoice {
  const char* text;
  int mixer;
};
constexpr MixerChoice kMixers[] = {
    {"Autodetect", FSOUND_MIXER_QUALITY_AUTODETECT},
    {"No Interpolation - Standard Blend Mode", FSOUND_MIXER_BLENDMODE},
    {"No Interpolation - Pentium Optimized MMX", FSOUND_MIXER_MMXP5},
    {"No Interpolation - PPro/P2/P3 Optimized MMX", FSOUND_MIXER_MMXP6},
    {"Interpolation - FPU ", FSOUND_MIXER_QUALITY_FPU},
    {"Interpolation - Pentium Optimized MMX", FSOUND_MIXER_QUALITY_MMXP5},
    {"Interpolation - PPro/P2/P3 Optimized MMX", FSOUND_MIXER_QUALITY_MMXP6},
    {"Interpolation - FPU w/Volume Ramping ", FSOUND_MIXER_QUALITY_FPU_VOLUMERAMP},
};

struct RateChoice {
  const char* text;
  int rate;
};
constexpr RateChoice kRates[] = {
    {"48 khz", 48000}, {"44 khz", 44000}, {"22 khz", 22000}, {"11 khz", 11000}, {"8 khz", 8000},
};

// Volumes 0 to 255 are added in order, so the combo box position is itself the volume.
constexpr int kVolumeSteps = 256;

LRESULT Send(HWND dialog, int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageA(dialog, id, message, wParam, lParam);
}

LPARAM Text(const char* text) { return reinterpret_cast<LPARAM>(text); }

// Gives -1 when nothing is selected, so a position needs a test before it indexes a table.
int Selection(HWND dialog, int id) { return static_cast<int>(Send(dialog, id, CB_GETCURSEL)); }

// The drivers listed are those of the current FMOD output, so OnSelectionConfirmed switches the
// output first and then calls this.
void FillSoundDevices(HWND dialog) {
  Send(dialog, IDC_SOUND_DEVICE, CB_RESETCONTENT);
  for (int i = 0; i < FSOUND_GetNumDrivers(); ++i) Send(dialog, IDC_SOUND_DEVICE, CB_ADDSTRING, 0, Text(FSOUND_GetDriverName(i)));
  Send(dialog, IDC_SOUND_DEVICE, CB_SETCURSEL, 0);
}

void SetOutputRate(HWND dialog) {
  const int position = Selection(dialog, IDC_OUTPUT_RATE);
  if (position >= 0 && position < static_cast<int>(std::size(kRates))) OutputRate = kRates[position].rate;
}

void InitialiseDialog(HWND dialog) {
  DeviceInfo* device = *SelectedDevice;
  FillGraphicsLists(dialog, *device, device->modeIndex, FALSE, device->stereo);

  Send(dialog, IDC_SYSTEM_INFO, LB_RESETCONTENT);
  for (const std::string& line : CollectSystemLines()) Send(dialog, IDC_SYSTEM_INFO, LB_ADDSTRING, 0, Text(line.c_str()));

  for (const OutputChoice& choice : kOutputs) Send(dialog, IDC_SOUND_OUTPUT, CB_ADDSTRING, 0, Text(choice.text));
  Send(dialog, IDC_SOUND_OUTPUT, CB_SETCURSEL, 0);
  FillSoundDevices(dialog);
  for (const MixerChoice& choice : kMixers) Send(dialog, IDC_MIXER, CB_ADDSTRING, 0, Text(choice.text));
  Send(dialog, IDC_MIXER, CB_SETCURSEL, 0);
  for (const RateChoice& choice : kRates) Send(dialog, IDC_OUTPUT_RATE, CB_ADDSTRING, 0, Text(choice.text));
  Send(dialog, IDC_OUTPUT_RATE, CB_SETCURSEL, 0);
  char number[8];
  for (int volume = 0; volume < kVolumeSteps; ++volume) {
    std::snprintf(number, sizeof number, "%d", volume);
    Send(dialog, IDC_VOLUME, CB_ADDSTRING, 0, Text(number));
  }
  Send(dialog, IDC_VOLUME, CB_SETCURSEL, kVolumeSteps - 1);
}

INT_PTR AboutProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  return FALSE;
}

// Writes the choice into the catalogue record itself and points the caller's variable at it. A
// position outside the catalogue leaves the earlier selection in place, but the sound settings are
// still applied.
void AcceptChoice(HWND dialog, int devicePosition, DWORD modeIndex, BOOL windowed, BOOL stereo) {
  DeviceInfo* devices = nullptr;
  DWORD count = 0;
  GetCatalogDevices(&devices, &count);
  if (devicePosition >= 0 && static_cast<DWORD>(devicePosition) < count) {
    DeviceInfo& device = devices[devicePosition];
    *SelectedDevice = &device;
    device.windowed = windowed;
    device.stereo = stereo;
    device.modeIndex = modeIndex;
    // An index past the list keeps the earlier full-screen mode instead of reading beyond the
    // array.
    if (modeIndex < device.modeCount) device.fullScreenMode = device.modes[modeIndex];
  }
  SetOutputRate(dialog);
  FSOUND_SetSFXMasterVolume(Selection(dialog, IDC_VOLUME));
  const int output = Selection(dialog, IDC_SOUND_OUTPUT);
  // The output is set before the driver, because a driver number only has meaning for the output
  // it was listed under.
  if (output >= 0 && output < static_cast<int>(std::size(kOutputs))) FSOUND_SetOutput(kOutputs[output].output);
  FSOUND_SetDriver(Selection(dialog, IDC_SOUND_DEVICE));
  const int mixer = Selection(dialog, IDC_MIXER);
  if (mixer >= 0 && mixer < static_cast<int>(std::size(kMixers))) FSOUND_SetMixer(kMixers[mixer].mixer);
  EndDialog(dialog, IDOK);
}

// modeIndex and stereo are references so that picking another device replaces the values read from
// the controls with that device's stored ones, before OnCommand rebuilds the lists from them.
void OnSelectionConfirmed(HWND dialog, int control, DWORD& modeIndex, BOOL& stereo) {
  switch (control) {
    case IDC_DEVICE: {
      DeviceInfo* devices = nullptr;
      DWORD count = 0;
      GetCatalogDevices(&devices, &count);
      const int position = Selection(dialog, IDC_DEVICE);
      if (position >= 0 && static_cast<DWORD>(position) < count) {
        modeIndex = devices[position].modeIndex;
        stereo = devices[position].stereo;
      }
      break;
    }
    case IDC_SOUND_OUTPUT: {
      const int output = Selection(dialog, IDC_SOUND_OUTPUT);
      const BOOL enable = output != kNoSoundPosition;
      for (const int id : {IDC_SOUND_DEVICE, IDC_MIXER, IDC_VOLUME, IDC_OUTPUT_RATE})
        EnableWindow(GetDlgItem(dialog, id), enable);
      if (enable && output >= 0) {
        FSOUND_SetOutput(kOutputs[output].output);
        FillSoundDevices(dialog);
      }
      break;
    }
    case IDC_OUTPUT_RATE: SetOutputRate(dialog); break;
    case IDC_VOLUME: FSOUND_SetSFXMasterVolume(Selection(dialog, IDC_VOLUME)); break;
    default: break;
  }
}

void OnCommand(HWND dialog, WPARAM wParam) {
  const int control = LOWORD(wParam);
  const WORD notification = HIWORD(wParam);

  const int devicePosition = Selection(dialog, IDC_DEVICE);
  const int modePosition = Selection(dialog, IDC_MODE);
  // The entry's item data holds the index into the device's modes, since stereo filtering can make
  // list position and mode index differ.
  DWORD modeIndex = modePosition >= 0 ? static_cast<DWORD>(Send(dialog, IDC_MODE, CB_GETITEMDATA, modePosition)) : 0;
  const BOOL windowed = IsDlgButtonChecked(dialog, IDC_WINDOW_MODE) == BST_CHECKED;
  BOOL stereo = IsDlgButtonChecked(dialog, IDC_STEREO) == BST_CHECKED;

  switch (control) {
    case IDC_ABOUT:
      DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(ABOUT_DIALOG), dialog, AboutProcedure, 0);
      return;
    case IDOK: AcceptChoice(dialog, devicePosition, modeIndex, windowed, stereo); return;
    case IDCANCEL:
      EndDialog(dialog, IDCANCEL);
      PostQuitMessage(0);
      return;
    default: break;
  }

  // Other notifications, such as a click on a check box, skip this step and rebuild the lists from
  // the control values just read.
  if (notification == CBN_SELENDOK) OnSelectionConfirmed(dialog, control, modeIndex, stereo);
  DeviceInfo* devices = nullptr;
  DWORD count = 0;
  GetCatalogDevices(&devices, &count);
  if (devicePosition >= 0 && static_cast<DWORD>(devicePosition) < count)
    FillGraphicsLists(dialog, devices[devicePosition], modeIndex, windowed, stereo);
}

INT_PTR SetupProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      // The dialog parameter arrives only with WM_INITDIALOG, so it is stored for the commands
      // that follow.
      SelectedDevice = reinterpret_cast<DeviceInfo**>(lParam);
      if (!SelectedDevice || !*SelectedDevice) return FALSE;
      InitialiseDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (!SelectedDevice || !*SelectedDevice) return FALSE;
      OnCommand(dialog, wParam);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

// The dialog is modal, so the result is final when this returns; cancelling and a failure to open
// both give E_FAIL.
HRESULT ShowSetupDialog(DeviceInfo** selected) {
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(SETUP_DIALOG),
                                         GetForegroundWindow(), SetupProcedure, reinterpret_cast<LPARAM>(selected));
  return result == IDOK ? S_OK : E_FAIL;
}

// Rebuilds both lists and the check boxes from its arguments. The device is recognised by address,
// so it must be an element of the catalogue: a copy would match no row and leave the mode list
// empty.
void FillGraphicsLists(HWND dialog, const DeviceInfo& device, DWORD modeIndex, BOOL windowed, BOOL stereo) {
  Send(dialog, IDC_DEVICE, CB_RESETCONTENT);
  Send(dialog, IDC_MODE, CB_RESETCONTENT);
  if (!device.canRenderWindowed) windowed = FALSE;

  DeviceInfo* devices = nullptr;
  DWORD count = 0;
  GetCatalogDevices(&devices, &count);
  for (DWORD i = 0; i < count; ++i) {
    Send(dialog, IDC_DEVICE, CB_ADDSTRING, 0, Text(devices[i].name));
    if (&devices[i] != &device) continue;
    Send(dialog, IDC_DEVICE, CB_SETCURSEL, i);
    EnableWindow(GetDlgItem(dialog, IDC_WINDOW_MODE), device.canRenderWindowed ? TRUE : FALSE);
    CheckDlgButton(dialog, IDC_WINDOW_MODE, windowed ? BST_CHECKED : BST_UNCHECKED);
    // Stereo is offered for full screen only; in a window the mode list is disabled as well.
    EnableWindow(GetDlgItem(dialog, IDC_STEREO), device.canStereo && !windowed ? TRUE : FALSE);
    CheckDlgButton(dialog, IDC_STEREO, stereo ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(dialog, IDC_MODE), windowed ? FALSE : TRUE);
    for (DWORD j = 0; j < device.modeCount; ++j) {
      const ModeInfo& mode = device.modes[j];
      if (stereo && !(mode.ddsCaps.dwCaps2 & DDSCAPS2_STEREOSURFACELEFT)) continue;
      char text[64];
      std::snprintf(text, sizeof text, "%ld x %ld x %ld", static_cast<long>(mode.dwWidth),
                    static_cast<long>(mode.dwHeight), static_cast<long>(mode.ddpfPixelFormat.dwRGBBitCount));
      const LRESULT entry = Send(dialog, IDC_MODE, CB_ADDSTRING, 0, Text(text));
      // If stereo is on and only modes 2 and 4 support it, entries 0 and 1 carry the values 2 and
      // 4.
      Send(dialog, IDC_MODE, CB_SETITEMDATA, static_cast<WPARAM>(entry), static_cast<LPARAM>(j));
      // In stereo the first listed mode is selected provisionally, because modeIndex may have been
      // filtered out; if that mode does appear later, it takes over.
      if (j == modeIndex || (stereo && Selection(dialog, IDC_MODE) < 0))
        Send(dialog, IDC_MODE, CB_SETCURSEL, static_cast<WPARAM>(entry));
    }
  }
}
