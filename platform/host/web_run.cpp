/*
 * Runs the program inside a web page and reports back to it. RunWebHost first takes out the page's
 * own options, then has the host's parser and the display mode check judge the rest; a mistake
 * found on the way puts every choice back to its default. After that it either runs the benchmark
 * or calls the program's entry with a WebHost installed, and a sound output where the page has
 * audio. Both ways end by telling the page the exit code.
 */
#include "platform/host/web_run.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/d3d/drawing_threads.h"
#include "platform/host/host_options.h"
#include "platform/host/web_host.h"
#include "platform/sound/fmod.h"
#include "platform/sound/pulled_audio_output.h"
#include "platform/win32/resources.h"
#include "platform/win32/window_system.h"

EM_JS(void, velmora_web_refused, (const char* problem), { velmoraPage.refused(UTF8ToString(problem)); });
EM_JS(int, velmora_web_has_audio, (), { return velmoraMusic.available() ? 1 : 0; });
EM_JS(void, velmora_web_ended, (int exitCode), { velmoraPage.ended(exitCode); });
EM_JS(void, velmora_web_latest_start, (double seconds), { velmoraPage.latestStart = seconds; });

namespace {

// Takes the page's own options out of the list; false with a message on a mistake.
bool TakePageOptions(std::vector<const char*>& arguments, double& shot, bool& bench, std::string& error) {
  // Everything not taken here, the program name in front included, keeps its order for
  // ParseHostOptions.
  std::vector<const char*> rest;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string option = arguments[i];
    if (option == "--bench") {
      bench = true;
    } else if (option == "--shot") {
      char* end = nullptr;
      // A missing value becomes an empty text, which the check below refuses.
      const char* text = i + 1 < arguments.size() ? arguments[++i] : "";
      shot = std::strtod(text, &end);
      // strtod reads an empty text as 0, hence the test of the first character; "12s" stops at the
      // s and "inf" is not finite. Negative values are refused because they mean no shot.
      if (!*text || *end || !std::isfinite(shot) || shot < 0) {
        error = SpellOption("--shot", OptionSpelling::kAddress) + " wants a demo time in seconds, not '" + text + "'";
        return false;
      }
    } else {
      rest.push_back(arguments[i]);
    }
  }
  arguments = rest;
  return true;
}

}  // namespace

int RunWebHost(int argc, char** argv, ProgramEntry entry, PageBenchmark benchmark) {
  velmora_web_latest_start(StartPoint::kLatestSeconds);
  std::vector<const char*> arguments(argv, argv + argc);
  double shot = -1;
  bool bench = false;
  HostOptions options;
  std::string error;
  // Mistakes name the address's keys (start=), which the page handed over as options (--start).
  constexpr OptionSpelling kAddress = OptionSpelling::kAddress;
  // Each check runs only if those before it passed. The last refuses a shot at 10 with a start at
  // 150; without a shot, -1 skips it.
  if (TakePageOptions(arguments, shot, bench, error) &&
      ParseHostOptions(static_cast<int>(arguments.size()), arguments.data(), options, error, kAddress) &&
      CheckModeOffered(options, PageDisplaySizes(), error, kAddress) && shot >= 0 && shot < options.start)
    error = SpellOption("--shot", kAddress) + " must not be before " + SpellOption("--start", kAddress);
  if (!error.empty()) {
    // The page says what is wrong and offers the setup form with the dialog's own choices.
    velmora_web_refused(error.c_str());
    // A failed check may leave some choices already set, so all three are reset.
    options = HostOptions{};
    shot = -1;
    bench = false;
  }
  // The page has one thread.
  SetDrawingThreadCount(1);
  if (bench) {
    benchmark();
    velmora_web_ended(0);
    return 0;
  }
  SetCurrentHostOptions(options);
  WebHost host(options, shot);
  PulledAudioOutput speakers("Browser audio");
  if (velmora_web_has_audio()) SetAudioOutput(&speakers);
  InstallHost(&host);
  char commandLine[] = "";
  const int exitCode = entry(GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
  // Sound stops first, while the output and the host still exist; both are locals that must be
  // uninstalled before this function returns.
  FSOUND_Close();
  SetAudioOutput(nullptr);
  InstallHost(nullptr);
  velmora_web_ended(exitCode);
  return exitCode;
}
