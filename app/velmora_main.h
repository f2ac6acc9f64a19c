#pragma once
// The program's entry, called by the host once it has started.

#include "platform/sound/fmod.h"
#include "platform/win32/win32_types.h"

// The window the loading screen is drawn into.
extern HWND LoadingWindow;
// The music module, or none when sound is off or "Traumati.xm" is missing.
extern FMUSIC_MODULE* MusicSong;

class AppFramework;

// Draws the loading screen into the active window: the sound report (starting the sound system
// and loading the music), then the loading of textures, camera splines and meshes.
void ShowLoadingScreen(AppFramework& app);

int WinMain(HINSTANCE instance, HINSTANCE previousInstance, char* commandLine, int showCommand);
