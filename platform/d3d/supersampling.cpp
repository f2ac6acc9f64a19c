/*
 * Moves pictures between a target and its larger sample surfaces, and tracks which of the two is
 * newer. Keep binds a target; each draw is then bracketed by BeforeDrawing, which refreshes the
 * samples if the target's memory has changed, and AfterDrawing, which marks the target as drawn
 * elsewhere. When the target's pixels are needed, BringToMemory averages the samples on the
 * drawing threads and notes the content version that BeforeDrawing compares later. The grid
 * helpers convert vertices, projections and viewports to sample coordinates.
 */
#include "platform/d3d/supersampling.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/d3d/drawing_threads.h"
#include "platform/d3d/span_setup.h"
#include "render/vertex_types.h"

namespace {

// Target rows filtered by one task of the drawing threads.
constexpr int kFilterRows = 16;

struct FilterJob {
  const Surface* samples;
  SampleGrid grid;
  bool dither;
  Surface* target;
};

// The rounded mean of a pixel's samples, red and blue summed in one word and alpha and green in
// another: eight samples of 255 leave each 16-bit half far from overflowing.
template <int Across, int Down>
inline std::uint32_t MeanOfSamples(const std::uint32_t* const* rows, int x) {
  constexpr int shift = std::countr_zero(static_cast<unsigned>(Across * Down));
  static_assert(Across * Down == 1 << shift, "a power of two");
  // Half the divisor in both halves of the word, so the shift rounds to nearest: two samples of 10
  // and 13 give (1 + 23) >> 1 = 12.
  constexpr std::uint32_t rounding = ((1u << shift) >> 1) * 0x00010001u;
  std::uint32_t redBlue = rounding, alphaGreen = rounding;
  for (int j = 0; j < Down; ++j) {
    const std::uint32_t* sample = rows[j] + static_cast<std::ptrdiff_t>(x) * Across;
    for (int i = 0; i < Across; ++i) {
      redBlue += sample[i] & 0x00FF00FFu;
      alphaGreen += (sample[i] >> 8) & 0x00FF00FFu;
    }
  }
  // The shift pushes low bits of the upper sum into the top of the lower half; the masks remove
  // them.
  return ((redBlue >> shift) & 0x00FF00FFu) | (((alphaGreen >> shift) & 0x00FF00FFu) << 8);
}

// The same ordered dither the span kernels add before dropping to 5-6-5.
inline std::uint16_t Pack565Dithered(std::uint32_t argb, std::uint32_t threshold) {
  // Clamped so that a bright channel cannot carry into its neighbour: 255 plus a threshold of 7 is
  // 262, which would become 32 in a five-bit field.
  const std::uint32_t r = std::min<std::uint32_t>(((argb >> 16) & 0xFF) + ((threshold >> 16) & 0xFF), 255);
  const std::uint32_t g = std::min<std::uint32_t>(((argb >> 8) & 0xFF) + ((threshold >> 8) & 0xFF), 255);
  const std::uint32_t b = std::min<std::uint32_t>((argb & 0xFF) + (threshold & 0xFF), 255);
  return static_cast<std::uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

template <int Across, int Down>
void FilterRowsOn(const FilterJob& job, int task) {
  const Surface& samples = *job.samples;
  Surface& target = *job.target;
  const int width = target.Width();
  // The last task may be short: a target 40 rows high gets three tasks, the third covering rows 32
  // to 39. Tasks write separate rows and so need no locking.
  const int endRow = std::min(target.Height(), (task + 1) * kFilterRows);
  const PixelFormat format = target.Format();
  for (int y = task * kFilterRows; y < endRow; ++y) {
    const std::uint32_t* rows[Down];
    for (int j = 0; j < Down; ++j) rows[j] = reinterpret_cast<const std::uint32_t*>(samples.Row(y * Down + j));
    std::uint8_t* out = target.Row(y);
    if (format == PixelFormat::Rgb565) {
      auto* pixels = reinterpret_cast<std::uint16_t*>(out);
      // The pattern is anchored to the target's own columns and repeats every four pixels, so it
      // does not depend on how rows are split into tasks.
      const std::uint32_t* thresholds = kDitherRows.At(0, y);
      for (int x = 0; x < width; ++x) {
        const std::uint32_t mean = MeanOfSamples<Across, Down>(rows, x);
        pixels[x] = job.dither ? Pack565Dithered(mean, thresholds[x & 3])
                               : static_cast<std::uint16_t>(PackArgb(PixelFormat::Rgb565, mean));
      }
    } else {
      auto* pixels = reinterpret_cast<std::uint32_t*>(out);
      for (int x = 0; x < width; ++x) pixels[x] = MeanOfSamples<Across, Down>(rows, x);
    }
  }
}

// The grids SampleGridFor makes, each with its loops unrolled.
void FilterRows(void* context, int task) {
  const FilterJob& job = *static_cast<const FilterJob*>(context);
  // The count alone identifies the grid, as 2, 4 and 8 each have one shape. The default is the 4×2
  // grid, so a one-sample grid must not reach this point.
  switch (job.grid.Count()) {
    case 2: return FilterRowsOn<2, 1>(job, task);
    case 4: return FilterRowsOn<2, 2>(job, task);
    default: return FilterRowsOn<4, 2>(job, task);
  }
}

}  // namespace

SampleGrid SampleGridFor(int samples) {
  switch (samples) {
    case 2: return {2, 1};
    case 4: return {2, 2};
    case 8: return {4, 2};
    default: return {1, 1};
  }
}

PixelFormat SampleFormat(PixelFormat targetFormat) {
  return targetFormat == PixelFormat::Argb8888 ? PixelFormat::Argb8888 : PixelFormat::Xrgb8888;
}

void FilterSamplesDown(const Surface& samples, SampleGrid grid, bool dither, Surface& target) {
  // The job lives on this stack frame, so Run must not return before its tasks are finished.
  FilterJob job{&samples, grid, dither, &target};
  const int tasks = (target.Height() + kFilterRows - 1) / kFilterRows;
  SharedDrawingThreads().Run(DrawingThreadCount(), tasks, FilterRows, &job);
}

void SpreadToSamples(const Surface& target, SampleGrid grid, Surface& samples) {
  const int width = target.Width();
  const std::size_t rowBytes = static_cast<std::size_t>(width) * grid.across * sizeof(std::uint32_t);
  const bool from565 = target.Format() == PixelFormat::Rgb565;
  // Samples without alpha get a clear top byte instead of whatever the target's unused byte holds.
  const std::uint32_t keep = samples.Format() == PixelFormat::Argb8888 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  for (int y = 0; y < target.Height(); ++y) {
    auto* first = reinterpret_cast<std::uint32_t*>(samples.Row(y * grid.down));
    for (int x = 0; x < width; ++x) {
      std::uint32_t value;
      if (from565) {
        const std::uint32_t pixel = reinterpret_cast<const std::uint16_t*>(target.Row(y))[x];
        // White, 0xFFFF, becomes 0x00F8FCF8.
        value = ((pixel >> 11) << 19) | (((pixel >> 5) & 0x3F) << 10) | ((pixel & 0x1F) << 3);
      } else {
        value = reinterpret_cast<const std::uint32_t*>(target.Row(y))[x] & keep;
      }
      std::fill(first + static_cast<std::ptrdiff_t>(x) * grid.across,
                first + static_cast<std::ptrdiff_t>(x + 1) * grid.across, value);
    }
    // Only the first sample row is built pixel by pixel; the others are copies of it.
    for (int j = 1; j < grid.down; ++j) std::memcpy(samples.Row(y * grid.down + j), first, rowBytes);
  }
  samples.ContentChanged();
}

void PlaceOnGrid(const ScreenVertex* vertices, std::size_t count, SampleGrid grid, ScreenVertex* placed) {
  for (std::size_t i = 0; i < count; ++i) {
    // The whole vertex is copied first, so everything but the position passes through unchanged.
    // With four samples across, x = 10 becomes 41.5, the middle of samples 40 to 43.
    placed[i] = vertices[i];
    placed[i].x = grid.X(vertices[i].x);
    placed[i].y = grid.Y(vertices[i].y);
  }
}

D3DMATRIX ProjectionOnGrid(const D3DMATRIX& projection, SampleGrid grid, float halfWidth, float halfHeight) {
  // Screen x is centre + x/w · halfWidth, so moving it by o samples adds o/halfWidth · w to x;
  // screen y runs against clip y.
  const float moveX = 0.5f * static_cast<float>(grid.across - 1) / halfWidth;
  const float moveY = -0.5f * static_cast<float>(grid.down - 1) / halfHeight;
  D3DMATRIX moved = projection;
  // Vectors are rows, so column 3 produces w. Adding a multiple of it to columns 0 and 1 gives a
  // shift that survives the division by w: with four samples across, 1.5 samples at every depth.
  for (int row = 0; row < 4; ++row) {
    moved.At(row, 0) += projection.At(row, 3) * moveX;
    moved.At(row, 1) += projection.At(row, 3) * moveY;
  }
  return moved;
}

D3DVIEWPORT7 ViewportOnGrid(const D3DVIEWPORT7& viewport, SampleGrid grid) {
  const DWORD across = static_cast<DWORD>(grid.across), down = static_cast<DWORD>(grid.down);
  // Edges scale without the half-sample move that positions get, because a rectangle covers whole
  // samples: x 5, width 10 becomes x 20, width 40 at four across.
  return D3DVIEWPORT7{viewport.dwX * across, viewport.dwY * down, viewport.dwWidth * across,
                      viewport.dwHeight * down, viewport.dvMinZ, viewport.dvMaxZ};
}

SampledTarget::~SampledTarget() {
  // Must come before the releases: filtering the last picture down reads the colour samples.
  LetGo();
  if (colour) colour->Release();
  if (depth) depth->Release();
}

bool SampledTarget::MakeSurface(Surface*& surface, int width, int height, PixelFormat format, DWORD caps) {
  // Matching surfaces are reused with their contents; otherwise the old one is released before the
  // new one is made.
  if (surface && surface->Width() == width && surface->Height() == height && surface->Format() == format) return true;
  if (surface) surface->Release();
  surface = nullptr;
  DDSCAPS2 surfaceCaps{};
  surfaceCaps.dwCaps = caps;
  // Nobody's DirectDraw object owns these: the program never sees them.
  return Surface::Create(nullptr, surfaceCaps, width, height, format, 0, &surface) == S_OK;
}

bool SampledTarget::Keep(Surface* target, Surface* targetDepth) {
  // The previous target goes first, while colour still holds its picture; MakeSurface may replace
  // that surface.
  if (target != kept) LetGo();
  const int width = target->Width() * grid.across, height = target->Height() * grid.down;
  const bool made =
      MakeSurface(colour, width, height, SampleFormat(target->Format()), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE) &&
      (!targetDepth || MakeSurface(depth, width, height, targetDepth->Format(), DDSCAPS_ZBUFFER));
  if (!made) {
    LetGo();
    return false;
  }
  // Updated on every call, since the same target can come back with a different depth buffer or
  // none.
  keptDepth = targetDepth;
  if (target != kept) {
    target->SetKeeper(this);
    kept = target;
    // The samples still show another picture, so the next BeforeDrawing has to spread the target
    // unless the draw covers everything.
    samplesMatchMemory = false;
  }
  return true;
}

void SampledTarget::LetGo() {
  if (!kept) return;
  Surface* leaving = kept;
  // kept stays set during this call because BringToMemory ignores any surface other than kept.
  leaving->ReleaseKeeper(this);
  kept = keptDepth = nullptr;
}

void SampledTarget::BeforeDrawing(bool coversEverySample) {
  // Needs a kept target. If it is already drawn elsewhere, the samples are the newer picture, and
  // spreading would overwrite them with stale pixels.
  if (kept->IsDrawnElsewhere()) return;
  // A write to memory shows as a changed version: filtered at 7 and now at 8, the target is spread
  // again.
  if (samplesMatchMemory && kept->ContentVersion() == filteredVersion) return;
  if (!coversEverySample) SpreadToSamples(*kept, grid, *colour);
  samplesMatchMemory = true;
  filteredVersion = kept->ContentVersion();
}

void SampledTarget::AfterDrawing(bool ditherInto565) {
  // Kept until the samples are filtered, so the latest draw decides the dithering of the whole
  // picture.
  dither = ditherInto565;
  kept->DrawnElsewhere();
}

void SampledTarget::BringToMemory(Surface& surface) {
  if (&surface != kept) return;
  FilterSamplesDown(*colour, grid, dither, surface);
  samplesMatchMemory = true;
  // Read after filtering, so that the version noted belongs to the pixels just written.
  filteredVersion = surface.ContentVersion();
}

void SampledTarget::Forget(Surface& surface) {
  // Drops the pointers without filtering, unlike LetGo; no reference is held on the target, so
  // nothing is released.
  if (&surface == kept) kept = keptDepth = nullptr;
}
