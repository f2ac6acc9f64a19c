#pragma once
// A tiny XM module for tests: two channels, one pattern of 16 rows, one instrument whose
// sample is a looping square wave. Row 0 plays C-4 on channel 0; the note holds for ever.

#include <cstdint>
#include <string>
#include <vector>

std::vector<std::uint8_t> SquareWaveModule();

// Writes bytes to path; false when the file cannot be written.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
