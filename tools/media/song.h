#pragma once
// "Traumati.xm": the demo's music, composed to follow the scene schedule.

#include <cstdint>
#include <vector>

#include "tools/media/xm_module.h"

namespace media {

XmModule BuildSong();
std::vector<uint8_t> ComposeSong();  // the file's bytes

}  // namespace media
