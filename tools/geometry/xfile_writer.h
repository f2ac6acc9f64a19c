#pragma once
// Writes X files in the published format: the 16-byte header, then the data objects of the
// standard templates (Frame, FrameTransformMatrix, Mesh, MeshNormals, MeshTextureCoords,
// MeshMaterialList, Material, TextureFilename) in the text or the binary encoding.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/geometry/mesh.h"

namespace geometry {

// Binary tokens, as the format documents them.
enum BinaryToken : std::uint16_t {
  TOKEN_NAME = 1,
  TOKEN_STRING = 2,
  TOKEN_INTEGER = 3,
  TOKEN_GUID = 5,
  TOKEN_INTEGER_LIST = 6,
  TOKEN_FLOAT_LIST = 7,
  TOKEN_OBRACE = 10,
  TOKEN_CBRACE = 11,
  TOKEN_COMMA = 19,
  TOKEN_SEMICOLON = 20,
};

// "xof 0303bin 0032" and its kin.
std::string XFileHeader(const XFile& file);

// The MeshNormals object of a mesh: its normal list and, per face, the normal of each corner.
// With the default count every vertex has its own normal. A larger count gives the first faces
// a normal of their own (their flat face normal); a smaller one lets later vertices reuse an
// earlier entry with the same value.
struct FileNormals {
  std::vector<Vec> normals;
  std::vector<std::vector<std::uint32_t>> faceCorners;
  bool ok = false;  // false when the mesh cannot give exactly fileNormalCount normals
};
FileNormals MakeFileNormals(const Mesh& mesh);

std::string WriteXFile(const XFile& file);

}  // namespace geometry
