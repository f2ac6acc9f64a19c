#include "platform/host/web_host.h"

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <algorithm>

#include "platform/host/frame_pixels.h"
#include "platform/host/setup_answers.h"
#include "platform/sound/sound_state.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/window_system.h"

EM_JS(void, velmora_web_present, (const unsigned char* rgba, int width, int height), {
  velmoraPage.present(HEAPU8, rgba, width, height);
});
// The next key the page saw: its key code and flags (1 down, 2 Alt held, 4 repeated); 0 when none.
EM_JS(int, velmora_web_next_key, (int* flags), { return velmoraPage.nextKey(HEAP32, flags >> 2); });
EM_JS(void, velmora_web_full_screen, (int wanted), { velmoraPage.fullScreen(wanted != 0); });
EM_JS(void, velmora_web_message, (const char* caption, const char* text), {
  velmoraPage.message(UTF8ToString(caption), UTF8ToString(text));
});
// The screen's and the window's sizes in device pixels: width, height, width, height.
EM_JS(void, velmora_web_screen_sizes, (int* sizes), {
  const ratio = window.devicePixelRatio || 1;
  const values = [screen.width, screen.height, innerWidth, innerHeight];
  for (let i = 0; i < 4; ++i) HEAP32[(sizes >> 2) + i] = Math.round(values[i] * ratio);
});
EM_JS(void, velmora_web_shot_taken, (double demoSeconds), { velmoraPage.shotTaken(demoSeconds); });
EM_JS(void, velmora_web_music_state, (int playing, int volume), { velmoraMusic.state(playing != 0, volume); });
// The demo time the canvas shows at this moment; from here on the page's clock keeps it.
EM_JS(void, velmora_web_demo_clock, (double demoSeconds), { velmoraPage.demoClock(demoSeconds); });
// The setup dialog as the page's form: items of its lists (kind 0 modes, 1 sound outputs,
// 2 volumes, 3 system lines), then the form shown; the answer comes back as 0 while the form is
// open, 1 for OK with the choices in answer[0..3] (mode, output, volume, window), 2 for Cancel,
// 3 for the page's Play: OK with the address's choices, as ?ok takes them.
EM_JS(void, velmora_web_form_item, (int kind, const char* text, int selected), {
  velmoraPage.formItem(kind, UTF8ToString(text), selected != 0);
});
EM_JS(void, velmora_web_form_show, (int window), { velmoraPage.showForm(window != 0); });
EM_JS(int, velmora_web_form_answer, (int* answer), { return velmoraPage.formAnswer(HEAP32, answer >> 2); });
// Gives the browser its turn until its next animation frame; returns that frame's time (the
// browser's milliseconds, when its refresh began).
EM_JS(double, velmora_web_next_frame, (), {
  return Asyncify.handleSleep(function(wakeUp) { requestAnimationFrame(function(time) { wakeUp(time); }); });
});

namespace {

// How often the browser gets its turn while the clock is virtual: often enough for the page to
// stay alive, seldom enough that the turns cost little.
constexpr double kVirtualYieldMilliseconds = 50;
constexpr std::uint64_t kLongestRealWaitMicroseconds = 100000;

WORD VirtualKey(int keyCode) {
  // The page's key codes are the virtual keys for letters, digits, function keys and the rest.
  if ((keyCode >= 'A' && keyCode <= 'Z') || (keyCode >= '0' && keyCode <= '9') || (keyCode >= 0x70 && keyCode <= 0x7B))
    return static_cast<WORD>(keyCode);
  switch (keyCode) {
    case VK_ESCAPE:
    case VK_RETURN:
    case VK_SPACE:
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_HOME:
    case VK_END: return static_cast<WORD>(keyCode);
    default: return 0;
  }
}

}  // namespace

std::vector<HostDisplayMode> PageDisplaySizes() {
  int sizes[4] = {};
  velmora_web_screen_sizes(sizes);
  std::vector<HostDisplayMode> offered = UsualDisplaySizes();
  offered.push_back(HostDisplayMode{sizes[2], sizes[3]});
  return ScreenDisplaySizes(HostDisplayMode{sizes[0], sizes[1]}, offered);
}

WebHost::WebHost(const HostOptions& hostOptions, double shotSeconds)
    : options(hostOptions),
      start(hostOptions.start),
      winding(start.Later()),
      shotRun(shotSeconds >= 0),
      shotMicroseconds(shotSeconds >= 0 ? static_cast<std::uint64_t>(shotSeconds * 1e6 + 0.5) : 0) {
  answerDialog = [this](HWND dialog) { AnswerSetupDialog(dialog, options); };
  start.Prepare();
  realStart = emscripten_get_now();
  lastYield = realStart;
}

std::uint64_t WebHost::RealMicroseconds() const {
  return static_cast<std::uint64_t>((emscripten_get_now() - realStart) * 1000.0);
}

std::uint64_t WebHost::BrowserToHost(double browserMilliseconds) const {
  const double sinceStart = std::max(0.0, browserMilliseconds - realStart);
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(sinceStart * 1000.0) + clockOffset);
}

std::uint64_t WebHost::Microseconds() {
  if (Virtual()) return HeadlessHost::Microseconds();
  return pace.Now(BrowserToHost(emscripten_get_now()));
}

void WebHost::ClockMoved() {
  const std::uint64_t now = HeadlessHost::Microseconds();
  if (winding && start.Shown(now)) {
    winding = false;
    clockOffset = static_cast<std::int64_t>(now) - static_cast<std::int64_t>(RealMicroseconds());
    velmora_web_demo_clock(static_cast<double>(now - demoStart) / 1e6);
  }
  if (shotRun && demoStarted && !shotTaken && now - demoStart >= shotMicroseconds) {
    shotTaken = true;
    velmora_web_shot_taken(static_cast<double>(now - demoStart) / 1e6);
  }
}

void WebHost::HoldIfShot() {
  while (shotTaken) emscripten_sleep(1000);
}

void WebHost::YieldNowAndThen() {
  const double now = emscripten_get_now();
  if (now - lastYield < kVirtualYieldMilliseconds) return;
  emscripten_sleep(0);
  lastYield = emscripten_get_now();
}

void WebHost::Sleep(std::uint32_t milliseconds) {
  if (Virtual()) {
    HeadlessHost::Sleep(milliseconds);
    HoldIfShot();
    YieldNowAndThen();
  } else {
    pace.RealWait();
    emscripten_sleep(milliseconds);
  }
}

void WebHost::Idle() {
  SyncMusic();
  if (Virtual()) {
    HeadlessHost::Idle();
    HoldIfShot();
    YieldNowAndThen();
  } else {
    // Nothing waits: the browser shows the frame drawn last and comes back at its next one.
    pace.Refresh(BrowserToHost(velmora_web_next_frame()));
  }
}

void WebHost::WaitUntil(std::uint64_t deadlineMicroseconds) {
  SyncMusic();
  if (Virtual() && deadlineMicroseconds != UINT64_MAX) {
    HeadlessHost::WaitUntil(deadlineMicroseconds);
    HoldIfShot();
    YieldNowAndThen();
    return;
  }
  // Only the page can end this wait (a key), or the timer: look again at least every 100 ms.
  pace.RealWait();
  const std::uint64_t now = Microseconds();
  const std::uint64_t wait =
      deadlineMicroseconds <= now ? 0 : std::min(deadlineMicroseconds - now, kLongestRealWaitMicroseconds);
  emscripten_sleep(static_cast<unsigned>((wait + 999) / 1000));
}

void WebHost::PumpEvents() {
  int flags = 0;
  while (const int keyCode = velmora_web_next_key(&flags)) {
    const WORD key = VirtualKey(keyCode);
    if (!key || !mainWindow || !IsWindow(mainWindow)) continue;
    const bool down = flags & 1, alt = flags & 2, repeated = flags & 4;
    const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    PostMessageA(mainWindow, message, key, 1 | (alt ? KF_ALTDOWN_FLAG : 0) | (repeated ? LPARAM{1} << 30 : 0));
  }
}

void WebHost::RunDialog(HWND dialog) {
  SetupForm form;
  if (options.pressOk || !ReadSetupForm(dialog, form)) {
    HeadlessHost::RunDialog(dialog);
    return;
  }
  const std::vector<std::string>* lists[] = {&form.modes, &form.outputs, &form.volumes, &form.systemLines};
  const int selections[] = {form.mode, form.output, form.volume, -1};
  for (int kind = 0; kind < 4; ++kind)
    for (size_t i = 0; i < lists[kind]->size(); ++i)
      velmora_web_form_item(kind, (*lists[kind])[i].c_str(), static_cast<int>(i) == selections[kind]);
  velmora_web_form_show(form.window);
  pace.RealWait();
  int answer[4] = {};
  int outcome = 0;
  while ((outcome = velmora_web_form_answer(answer)) == 0) emscripten_sleep(50);
  if (outcome == 3) {
    AnswerSetupDialog(dialog, options);
  } else if (outcome == 1) {
    form.mode = answer[0];
    form.output = answer[1];
    form.volume = answer[2];
    form.window = answer[3] != 0;
    AnswerSetupForm(dialog, form);
  }
  if (!DialogEnded(dialog)) SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

void WebHost::WindowShown(HWND window, const char*, int, int, bool) {
  if (!mainWindow) mainWindow = window;
}

void WebHost::WindowDestroyed(HWND window) {
  if (window == mainWindow) mainWindow = nullptr;
}

GpuContext* WebHost::Gpu() {
  if (!gpuTried) {
    gpuTried = true;
    gpu = WebGpuContext::Create(
        shotRun,
        [this] {
          const std::uint64_t now = Microseconds();
          if (!start.Shown(now)) return -1.0;
          return demoStarted ? static_cast<double>(now - demoStart) / 1e6 : 0.0;
        },
        nullptr);
  }
  return gpu.get();
}

void WebHost::SetFullScreen(bool fullScreen, int, int) { velmora_web_full_screen(fullScreen ? 1 : 0); }

void WebHost::PresentFrame(const PixelTarget& frame, int screenX, int screenY) {
  HeadlessHost::PresentFrame(frame, screenX, screenY);
  SyncMusic();
  // Frames before the start are computed, not shown: the canvas keeps the loading screen.
  if (!frame.bits || !start.Shown(Microseconds())) return;
  const size_t size = static_cast<size_t>(frame.width) * frame.height * 4;
  if (rgba.size() != size) rgba.resize(size);
  frame_pixels::ToRgba(frame, rgba.data());
  velmora_web_present(rgba.data(), frame.width, frame.height);
}

int WebHost::ShowMessageBox(const char* text, const char* caption, UINT) {
  velmora_web_message(caption ? caption : "", text ? text : "");
  return IDOK;
}

void WebHost::SongStarted() {
  if (demoStarted) return;
  demoStarted = true;
  demoStart = Microseconds();
  start.DemoBegan(demoStart);
  if (Virtual())
    ClockMoved();
  else
    velmora_web_demo_clock(0);
}

void WebHost::SyncMusic() {
  const SoundState& sound = Sound();
  const int playing = sound.initialised && sound.playing && !sound.held && sound.musicUnit.active &&
                      sound.outputType != FSOUND_OUTPUT_NOSOUND;
  if (playing == musicState && sound.masterVolume == musicVolume) return;
  musicState = playing;
  musicVolume = sound.masterVolume;
  velmora_web_music_state(playing, musicVolume);
}
