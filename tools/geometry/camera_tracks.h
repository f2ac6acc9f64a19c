#pragma once
// Camera-spline tracks: one key per whole time unit, looping after count - 1 + 0.001, stored as
// text with tabs and CR LF line ends.

#include <string>
#include <vector>

#include "tools/geometry/mesh.h"

namespace geometry {

struct Track {
  std::string name;         // resource name, e.g. "POS3"
  std::vector<Vec> values;  // key i at time i; the last repeats the first
};

std::string TrackDurationText(const Track& track);  // "10.001" for 11 keys
std::string WriteTrack(const Track& track);

// The eighteen tracks of the demo, in resource order (POS0, TARGET0, UPVEC0, POS3, ...).
std::vector<Track> BuildCameraTracks();

}  // namespace geometry
