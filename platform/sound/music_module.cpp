/*
 * Finds a tracker file, reads it into memory and drives libopenmpt to play it. OpenModuleFile
 * takes the first existing path from ModulePlaces, loads it with ReadModuleBytes and wraps the
 * library's handle in an FMUSIC_MODULE, which CloseModule later gives back. The remaining
 * functions act on that handle and take no lock, so callers must keep two threads from using one
 * song at the same time.
 */
#include "platform/sound/music_module.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {

// Tells libopenmpt neither to log nor to store an error; a failed load shows only as a null
// module.
int IgnoreErrors(int, void*) { return OPENMPT_ERROR_FUNC_RESULT_NONE; }

// The link exists on Linux. Where it cannot be read the result is empty, and ModulePlaces then
// tries the name only as given.
std::filesystem::path ProgramFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

// Lists the folders, not the files, for a message: three places read as "a, b or c".
std::string JoinedPlaces(const std::vector<std::filesystem::path>& places) {
  std::string joined;
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (i > 0) joined += i + 1 == places.size() ? " or " : ", ";
    joined += places[i].parent_path().string();
  }
  return joined;
}

}  // namespace

std::vector<std::filesystem::path> ModulePlaces(const char* name, const std::filesystem::path& programFolder) {
  if (std::strchr(name, '/') || programFolder.empty()) return {name};
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) current = ".";
  std::vector<std::filesystem::path> places;
  // A program started from its own folder would have that folder twice; the check keeps the first,
  // so the search order holds and the message names it once.
  for (const std::filesystem::path& folder :
       {current, programFolder, programFolder / "generated", programFolder.parent_path() / "share" / "velmora"})
    if (std::find(places.begin(), places.end(), folder / name) == places.end()) places.push_back(folder / name);
  return places;
}

FMUSIC_MODULE* OpenModuleFile(const char* name, std::string* problem) {
  if (!name) return nullptr;
  const std::vector<std::filesystem::path> places = ModulePlaces(name, ProgramFolder());
  std::error_code error;
  // The first existing file decides: if it turns out to be unreadable, later places are not tried.
  // A place that cannot be examined counts as missing.
  const auto found = std::find_if(places.begin(), places.end(),
                                  [&](const std::filesystem::path& place) { return std::filesystem::exists(place, error); });
  if (found == places.end()) {
    if (problem) *problem = places.front().filename().string() + " is not in " + JoinedPlaces(places);
    return nullptr;
  }
  const std::string path = found->string();
  std::vector<unsigned char> data;
  // Making room for the file can fail even below the size limit; caught here, it costs the program
  // its music and not its run.
  try {
    if (!ReadModuleBytes(path.c_str(), &data)) {
      if (problem) *problem = path + " cannot be read";
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    if (problem) *problem = path + " is too large to read";
    return nullptr;
  }
  int status = 0;
  openmpt_module* module = openmpt_module_create_from_memory2(data.data(), data.size(), openmpt_log_func_silent, nullptr,
                                                              IgnoreErrors, nullptr, &status, nullptr, nullptr);
  if (!module) {
    if (problem) *problem = path + " is not a module that can be played";
    return nullptr;
  }
  // Without dither two renders of the same song are the same samples.
  openmpt_module_ctl_set_integer(module, "dither", 0);
  openmpt_module_set_repeat_count(module, -1);
  // If this small allocation fails, the module has no owner yet and must be destroyed here; the
  // caller gets null with problem unchanged.
  auto* song = new (std::nothrow) FMUSIC_MODULE{module};
  if (!song) openmpt_module_destroy(module);
  return song;
}

// The song must be out of use by then, by the render as well as by a winding thread;
// FMUSIC_FreeSong sees to that by stopping it first.
void CloseModule(FMUSIC_MODULE* song) {
  if (!song) return;
  openmpt_module_destroy(song->module);
  delete song;
}

void ApplyMixer(FMUSIC_MODULE* song, MixerSettings settings) {
  openmpt_module_set_render_param(song->module, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH,
                                  settings.interpolationTaps);
  openmpt_module_set_render_param(song->module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, settings.volumeRamping);
}

void RestartModule(FMUSIC_MODULE* song) {
  openmpt_module_set_repeat_count(song->module, -1);
  openmpt_module_set_position_order_row(song->module, 0, 0);
}

// Counts are in frames, so the buffer needs room for 2 * frames samples.
std::size_t RenderModule(FMUSIC_MODULE* song, int rate, std::int16_t* interleavedStereo, std::size_t frames) {
  return openmpt_module_read_interleaved_stereo(song->module, rate, frames, interleavedStereo);
}

bool WindingTakesLong() { return true; }

void WindModule(FMUSIC_MODULE* song, int rate, double seconds) {
  std::int16_t scratch[4096 * 2];
  // For example, 2.5 seconds at 44100 Hz are 110250 frames: 26 full blocks of 4096 and a last one
  // of 3754.
  std::uint64_t left = static_cast<std::uint64_t>(std::llround(seconds * rate));
  while (left > 0) {
    const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(left, 4096));
    // A module with nothing more to give ends the loop early.
    if (RenderModule(song, rate, scratch, frames) == 0) break;
    left -= frames;
  }
}
