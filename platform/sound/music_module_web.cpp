// The module in the browser: libopenmpt runs in the page's audio worklet (chiptune3), which
// renders the song itself at the audio context's pace. This side reads the file, hands its bytes
// to the page, and passes on where the song is to start; the web host tells the page whether it
// plays and how loud, from the sound library's state.

#include <emscripten.h>
#include <emscripten/em_js.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/sound/music_module.h"

EM_JS(int, velmora_web_music_load, (const unsigned char* bytes, int size), {
  return velmoraMusic.load(HEAPU8.slice(bytes, bytes + size).buffer) ? 1 : 0;
});
EM_JS(void, velmora_web_music_unload, (), { velmoraMusic.unload(); });
EM_JS(void, velmora_web_music_restart, (int interpolationTaps), { velmoraMusic.restart(interpolationTaps); });
EM_JS(void, velmora_web_music_seek, (double seconds), { velmoraMusic.seek(seconds); });

namespace {

MixerSettings chosenMixer{8, 0};

}  // namespace

// The page holds one song; the module pointer stays empty, the object names the song.
FMUSIC_MODULE* OpenModuleFile(const char* name, std::string* problem) {
  if (!name) return nullptr;
  std::vector<unsigned char> data;
  if (!ReadModuleBytes(name, &data)) {
    if (problem) *problem = std::string(name) + " is not beside the page";
    return nullptr;
  }
  if (!velmora_web_music_load(data.data(), static_cast<int>(data.size()))) {
    if (problem) *problem = std::string(name) + " cannot be played: the page has no audio";
    return nullptr;
  }
  return new (std::nothrow) FMUSIC_MODULE{nullptr};
}

void CloseModule(FMUSIC_MODULE* song) {
  if (!song) return;
  velmora_web_music_unload();
  delete song;
}

void ApplyMixer(FMUSIC_MODULE*, MixerSettings settings) { chosenMixer = settings; }

void RestartModule(FMUSIC_MODULE*) { velmora_web_music_restart(chosenMixer.interpolationTaps); }

bool WindingTakesLong() { return false; }

void WindModule(FMUSIC_MODULE*, int, double seconds) { velmora_web_music_seek(seconds); }

// The worklet renders the song; nothing here is pulled.
std::size_t RenderModule(FMUSIC_MODULE*, int, std::int16_t*, std::size_t) { return 0; }
