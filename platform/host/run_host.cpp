/*
 * Chooses between a window and a headless run, and keeps the host, the audio output and the
 * program's entry in the right order. Options are stored before a host is made, and the requested
 * mode is checked against that host's sizes before the program starts. Each host is a local of
 * RunHost, so it is uninstalled before it goes out of scope.
 */
#include "platform/host/run_host.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/host/headless_run.h"
#include "platform/host/host_options.h"
#include "platform/host/sdl_audio_output.h"
#include "platform/host/sdl_host.h"
#include "platform/sound/audio_output.h"
#include "platform/sound/fmod.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_system.h"

namespace {

bool DisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int RunHost(int argc, char** argv, ProgramEntry entry) {
  HostOptions options;
  std::string error;
  const auto mistake = [&error] {
    std::fprintf(stderr, "velmora: %s\nTry 'velmora --help'.\n", error.c_str());
    return 2;
  };
  if (!ParseHostOptions(argc, argv, options, error)) return mistake();
  if (options.help) {
    std::fputs(HostOptionsHelp(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("velmora %s\n", VELMORA_VERSION);
    return 0;
  }
  SetCurrentHostOptions(options);

  std::unique_ptr<SdlHost> screen;
  if (!options.headless && DisplayAvailable()) {
    screen = std::make_unique<SdlHost>(options.start);
    // A window host that fails to start is dropped, and the run goes on headless below.
    if (!screen->Start()) screen.reset();
  }
  if (screen && !CheckModeOffered(options, screen->DisplayModes(), error)) return mistake();
  if (screen) {
    SdlAudioOutput speakers;
    SetAudioOutput(&speakers);
    InstallHost(screen.get());
    char commandLine[] = "";
    const int exitCode = entry(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
    // Sound is closed while its output is still set, and the output is cleared before speakers is
    // destroyed at the end of this block.
    FSOUND_Close();
    SetAudioOutput(nullptr);
    InstallHost(nullptr);
    return exitCode;
  }

  HeadlessRun run(options);
  if (!CheckModeOffered(options, run.DisplayModes(), error)) return mistake();
  if (!run.Begin()) return 1;
  InstallHost(&run);
  char commandLine[] = "";
  const int exitCode = entry(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
  FSOUND_Close();
  InstallHost(nullptr);
  // Finish runs whatever the program returned; if it fails, 1 replaces the program's own exit
  // code.
  return run.Finish() ? exitCode : 1;
}
