#pragma once
// Supersampling for the software device: the picture is drawn into sample surfaces a whole number
// of times wider and taller than the target, and filtered down into the target whenever the
// target's pixels are read, written or shown in memory. The device becomes the target's keeper.

#include <cstddef>
#include <cstdint>

#include "platform/d3d/d3d_types.h"
#include "platform/ddraw/surface.h"

struct ScreenVertex;

// How many samples a target pixel holds across and down. Target pixel x covers samples
// across·x .. across·x + across − 1; samples sit at whole coordinates as pixels do, so a position
// p in target pixels lands on across·p + (across − 1)/2, and the sampled picture stays centred
// on the one drawn at one sample per pixel.
struct SampleGrid {
  int across = 1, down = 1;

  int Count() const { return across * down; }
  float X(float p) const { return static_cast<float>(across) * p + 0.5f * static_cast<float>(across - 1); }
  float Y(float p) const { return static_cast<float>(down) * p + 0.5f * static_cast<float>(down - 1); }
};

// 2 samples: twice the width; 4: twice both; 8: four times the width and twice the height;
// anything else one sample.
SampleGrid SampleGridFor(int samples);

// The format samples are drawn in: 8 bits a channel, so that 16-bit targets are dithered once,
// as the samples are filtered down, rather than in every sample.
PixelFormat SampleFormat(PixelFormat targetFormat);

// Each target pixel the rounded mean of its samples, 8 bits a channel, with the ordered dither
// into RGB565 targets when dither is on. The grid is one SampleGridFor makes with more than one sample.
void FilterSamplesDown(const Surface& samples, SampleGrid grid, bool dither, Surface& target);
// Each target pixel copied to all of its samples. RGB565 channels keep their low bits clear, so
// that filtering them back down, dithered or not, gives the same pixels.
void SpreadToSamples(const Surface& target, SampleGrid grid, Surface& samples);

// The same vertices with their positions on the grid.
void PlaceOnGrid(const ScreenVertex* vertices, std::size_t count, SampleGrid grid, ScreenVertex* placed);
// A projection followed by the move from pixel centres to the centres of their samples, for a
// viewport already scaled to the grid (halfWidth and halfHeight in samples).
D3DMATRIX ProjectionOnGrid(const D3DMATRIX& projection, SampleGrid grid, float halfWidth, float halfHeight);
// A viewport in target pixels as the rectangle of samples it covers.
D3DVIEWPORT7 ViewportOnGrid(const D3DVIEWPORT7& viewport, SampleGrid grid);

// The sample surfaces of one target, and the keeper of its pixels while they are drawn there.
class SampledTarget final : public SurfaceKeeper {
 public:
  explicit SampledTarget(SampleGrid grid) : grid(grid) {}
  ~SampledTarget();
  SampledTarget(const SampledTarget&) = delete;
  SampledTarget& operator=(const SampledTarget&) = delete;

  // Keeps target (depth may be null), making sample surfaces only where there are none of the
  // sizes and formats needed; the target kept before has its pixels filtered down and is let go.
  // False when the surfaces cannot be made: then nothing is kept.
  bool Keep(Surface* target, Surface* depth);
  // Filters down and lets the target go.
  void LetGo();
  // Whether draws go to the samples: a target is kept and no other keeper has taken it over.
  bool Sampling() const { return kept != nullptr; }

  SampleGrid Grid() const { return grid; }
  Surface* Colour() const { return colour; }
  Surface* Depth() const { return keptDepth ? depth : nullptr; }

  // Before the samples' colours are drawn: pixels written to the target in memory since it was
  // last filtered are spread to the samples first, unless the drawing covers every sample.
  void BeforeDrawing(bool coversEverySample);
  // After: the samples hold the newest picture; dither says whether it is dithered into a
  // 16-bit target.
  void AfterDrawing(bool dither);

  void BringToMemory(Surface& surface) override;
  void Forget(Surface& surface) override;

 private:
  bool MakeSurface(Surface*& surface, int width, int height, PixelFormat format, DWORD caps);

  SampleGrid grid;
  Surface* kept = nullptr;
  Surface* keptDepth = nullptr;
  Surface* colour = nullptr;  // each held by one reference
  Surface* depth = nullptr;
  // Whether the target's memory held the samples' picture, filtered down, at filteredVersion.
  bool samplesMatchMemory = false;
  std::uint32_t filteredVersion = 0;
  bool dither = false;
};
