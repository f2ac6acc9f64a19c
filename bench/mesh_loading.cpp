// Loading a mesh of about 17 000 vertices (the size of the demo's largest) in the text and in
// the binary encoding.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "assets/mesh_file.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/xfile_writer.h"

namespace {

constexpr std::uint32_t GRID = 131;  // 131 × 131 = 17 161 vertices, 16 900 quads

// Builds the same grid in either encoding, so the two benchmarks differ in parsing and not in
// geometry.
std::string GridMesh(bool binary, int floatBits) {
  XFileWriter x(binary, floatBits, "0302");
  std::vector<double> positions, normals, coordinates;
  for (std::uint32_t row = 0; row < GRID; ++row) {
    for (std::uint32_t column = 0; column < GRID; ++column) {
      // The height ripples through eleven levels from 0 to 0.10: row 1, column 2 gives 13 % 11 =
      // 2, so 0.02.
      positions.insert(positions.end(), {column * 0.1, row * 0.1, ((row * 7 + column * 3) % 11) * 0.01});
      normals.insert(normals.end(), {0.0, 0.0, 1.0});
      coordinates.insert(coordinates.end(), {column / double(GRID - 1), row / double(GRID - 1)});
    }
  }
  const std::uint32_t quads = (GRID - 1) * (GRID - 1);
  // The face count comes first, then each quad as its corner count and four indices. The first
  // quad reads 4, 0, 1, 132, 131.
  std::vector<std::uint32_t> faces = {quads};
  // Five materials and the number of faces, followed by one material index per face. The 130 rows
  // of quads form five bands of 26.
  std::vector<std::uint32_t> materials = {5, quads};
  for (std::uint32_t row = 0; row + 1 < GRID; ++row) {
    for (std::uint32_t column = 0; column + 1 < GRID; ++column) {
      const std::uint32_t corner = row * GRID + column;
      faces.insert(faces.end(), {4, corner, corner + 1, corner + GRID + 1, corner + GRID});
      materials.push_back((row / 26) % 5);
    }
  }
  x.Open("Frame", "x3ds_Ship").Open("Mesh", "Ship").Integers({GRID * GRID}).Floats(positions).Integers(faces);
  x.Open("MeshMaterialList").Integers(materials);
  for (int material = 0; material < 5; ++material) {
    x.Open("Material").Floats({0.8, 0.8, 0.8, 1.0, 20.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0});
    x.Open("TextureFilename").String("tex1.ppm").Close().Close();
  }
  x.Close();
  x.Open("MeshNormals").Integers({GRID * GRID}).Floats(normals).Integers(faces).Close();
  x.Open("MeshTextureCoords").Integers({GRID * GRID}).Floats(coordinates).Close();
  x.Close().Close();
  return x.bytes;
}

// Made on first use and shared by both benchmarks, whose files have different names.
const ScratchDirectory& Scratch() {
  static const ScratchDirectory scratch;
  return scratch;
}

// Building and writing the file happen before the loop, so only LoadMeshFile is timed. One
// MeshFile is loaded again in each iteration.
void LoadMesh(benchmark::State& state, bool binary) {
  const std::string bytes = GridMesh(binary, binary ? 32 : 64);
  const std::string path = Scratch().Write(binary ? "ship_binary.x" : "ship_text.x", bytes);
  MeshFile file;
  for (auto _ : state) {
    if (FAILED(LoadMeshFile(file, path.c_str()))) {
      state.SkipWithError("the mesh did not load");
      break;
    }
    // Keeps the compiler from treating the loaded mesh as unused.
    benchmark::DoNotOptimize(file.root.get());
  }
  state.counters["bytes"] = static_cast<double>(bytes.size());
  state.SetItemsProcessed(state.iterations() * GRID * GRID);  // vertices
}

void BM_LoadMeshText(benchmark::State& state) { LoadMesh(state, false); }
void BM_LoadMeshBinary(benchmark::State& state) { LoadMesh(state, true); }

BENCHMARK(BM_LoadMeshText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMeshBinary)->Unit(benchmark::kMillisecond);

}  // namespace
