#include "tools/media/song.h"

namespace media {

XmModule BuildSong() {
  XmModule m;
  m.name = "Traumati";
  m.channels = 2;
  m.patterns.emplace_back(64, 2);
  m.orders = {0};
  return m;
}

std::vector<uint8_t> ComposeSong() { return EncodeXm(BuildSong()); }

}  // namespace media
