// Renders a module to a 16-bit stereo WAV file at 48 kHz, to listen to what the composer made:
//   velmora-render-module IN.xm OUT.wav [SECONDS]

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: velmora-render-module IN.xm OUT.wav [SECONDS]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  openmpt::module module(bytes);
  const double seconds = argc > 3 ? std::atof(argv[3]) : module.get_duration_seconds();
  // Repeats without end, so a SECONDS longer than the module loops it; the frame count below then
  // ends the render.
  if (argc > 3) module.set_repeat_count(-1);
  constexpr int kRate = 48000;
  std::vector<float> buffer(2 * 1024);
  std::vector<int16_t> pcm;
  double peak = 0;
  size_t frames = 0;
  // Frames, not samples: 2.5 seconds gives 120000, and a SECONDS that does not parse gives 0,
  // which leaves a WAV with headers only.
  const size_t wanted = size_t(seconds * kRate);
  while (frames < wanted) {
    // The last request shrinks to what is still wanted: with full reads, 120000 frames take 117
    // blocks of 1024, then one of 192.
    const size_t n = module.read_interleaved_stereo(kRate, std::min<size_t>(1024, wanted - frames), buffer.data());
    if (n == 0) break;
    for (size_t i = 0; i < 2 * n; ++i) {
      // Taken before the clamp, so a printed peak above 1 means that samples were clipped.
      peak = std::max(peak, double(std::fabs(buffer[i])));
      const float v = std::fmax(-1.0f, std::fmin(1.0f, buffer[i]));
      pcm.push_back(int16_t(std::lrint(v * 32767.0f)));
    }
    frames += n;
  }
  std::ofstream out(argv[2], std::ios::binary);
  auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t dataBytes = uint32_t(pcm.size() * 2);
  out.write("RIFF", 4);
  // Counts the bytes after this field: 4 for WAVE, 24 for the fmt chunk, 8 for the data chunk's
  // header, then the samples.
  put32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(2);
  put32(kRate);
  put32(kRate * 4);
  put16(4);
  put16(16);
  out.write("data", 4);
  put32(dataBytes);
  out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(dataBytes));
  std::printf("duration %.2f s (module %.2f s), peak %.3f, %d patterns, %d orders\n", double(frames) / kRate,
              module.get_duration_seconds(), peak, module.get_num_patterns(), module.get_num_orders());
  return 0;
}
