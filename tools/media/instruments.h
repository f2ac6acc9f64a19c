#pragma once
// The module's instruments, all synthesized.

#include <vector>

#include "tools/media/xm_module.h"

namespace media {

// Instrument numbers as pattern cells name them (1-based).
enum Instrument : uint8_t {
  kKick = 1,
  kSnare,
  kClap,
  kClosedHat,
  kOpenHat,
  kCrash,
  kTom,
  kBass,
  kPad,
  kChoir,
  kLead,
  kPluck,
  kBell,
  kRiser,
  kBoom,
  kInstrumentCount = kBoom
};

std::vector<XmInstrument> MakeInstruments();

}  // namespace media
