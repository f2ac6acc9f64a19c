/*
 * Turns an XFile into a string in the DirectX .x format, either as text or as binary tokens.
 * WriteXFile puts the header first, then the frames with their meshes, then the meshes at the top
 * level, while TextWriter or BinaryWriter appends each piece to its out string. The two encodings
 * go through parallel functions that must write the same objects and members in the same order, so
 * a change to one needs its twin in the other. Both get their normals from MakeFileNormals, which
 * settles the length of the normal list and the entry each face corner uses.
 */
#include "tools/geometry/xfile_writer.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>

namespace geometry {

namespace {

std::string Number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value == 0.0 ? 0.0 : value);  // no "-0.000000"
  // The zero test above catches only zero itself; a small negative such as -0.0000002 rounds to
  // the same text, so it has to be caught after formatting.
  if (std::strcmp(text, "-0.000000") == 0) return "0.000000";
  return text;
}

// --- text encoding ------------------------------------------------------------------------

class TextWriter {
 public:
  std::string out;

  void Line(int depth, const std::string& text) {
    out.append(static_cast<std::size_t>(depth), ' ');
    out += text;
    out += '\n';
  }
  void Open(int depth, const std::string& identifier, const std::string& name) {
    Line(depth, name.empty() ? identifier + " {" : identifier + " " + name + " {");
  }
  void Close(int depth) { Line(depth, "}"); }
};

// Goes after a list item: a comma while more follow, a semicolon after the last. Faces and vectors
// have already closed themselves with a semicolon, so an earlier triangle reads "3;0,1,2;," and
// the last one "3;0,1,2;;".
std::string Separator(std::size_t i, std::size_t count) { return i + 1 < count ? "," : ";"; }

void WriteFacesText(TextWriter& w, int depth, const std::vector<std::vector<std::uint32_t>>& faces) {
  w.Line(depth, std::to_string(faces.size()) + ";");
  for (std::size_t f = 0; f < faces.size(); ++f) {
    std::string line = std::to_string(faces[f].size()) + ";";
    for (std::size_t i = 0; i < faces[f].size(); ++i)
      line += std::to_string(faces[f][i]) + (i + 1 < faces[f].size() ? "," : ";");
    w.Line(depth, line + Separator(f, faces.size()));
  }
}

void WriteVectorsText(TextWriter& w, int depth, const std::vector<Vec>& vectors) {
  w.Line(depth, std::to_string(vectors.size()) + ";");
  for (std::size_t i = 0; i < vectors.size(); ++i)
    w.Line(depth, Number(vectors[i].x) + ";" + Number(vectors[i].y) + ";" + Number(vectors[i].z) + ";" +
                      Separator(i, vectors.size()));
}

void WriteMaterialText(TextWriter& w, int depth, const Material& m) {
  w.Open(depth, "Material", "");
  // The doubled semicolon closes the last component and then the colour itself; the power below is
  // a plain number and takes one.
  w.Line(depth + 1, Number(m.r) + ";" + Number(m.g) + ";" + Number(m.b) + ";" + Number(m.a) + ";;");
  w.Line(depth + 1, Number(m.power) + ";");
  w.Line(depth + 1, Number(m.sr) + ";" + Number(m.sg) + ";" + Number(m.sb) + ";;");
  w.Line(depth + 1, Number(m.er) + ";" + Number(m.eg) + ";" + Number(m.eb) + ";;");
  if (!m.texture.empty()) {
    w.Open(depth + 1, "TextureFilename", "");
    w.Line(depth + 2, "\"" + m.texture + "\";");
    w.Close(depth + 1);
  }
  w.Close(depth);
}

std::vector<std::vector<std::uint32_t>> FaceCorners(const Mesh& mesh) {
  std::vector<std::vector<std::uint32_t>> corners;
  corners.reserve(mesh.faces.size());
  for (const Face& face : mesh.faces) corners.push_back(face.corners);
  return corners;
}

void WriteMeshText(TextWriter& w, int depth, const Mesh& mesh) {
  w.Open(depth, "Mesh", mesh.name);
  // Vertices and faces are members of the mesh itself and must come before the nested objects,
  // since a reader matches members by position, not by name.
  WriteVectorsText(w, depth + 1, mesh.positions);
  WriteFacesText(w, depth + 1, FaceCorners(mesh));

  const FileNormals normals = MakeFileNormals(mesh);
  w.Open(depth + 1, "MeshNormals", "");
  WriteVectorsText(w, depth + 2, normals.normals);
  // The same faces in the same order as the mesh, but the indices point into the normal list,
  // which may be longer or shorter than the vertex list.
  WriteFacesText(w, depth + 2, normals.faceCorners);
  w.Close(depth + 1);

  w.Open(depth + 1, "MeshTextureCoords", "");
  w.Line(depth + 2, std::to_string(mesh.uvs.size()) + ";");
  for (std::size_t i = 0; i < mesh.uvs.size(); ++i)
    w.Line(depth + 2, Number(mesh.uvs[i].u) + ";" + Number(mesh.uvs[i].v) + ";" + Separator(i, mesh.uvs.size()));
  w.Close(depth + 1);

  w.Open(depth + 1, "MeshMaterialList", "");
  w.Line(depth + 2, std::to_string(mesh.materials.size()) + ";");
  w.Line(depth + 2, std::to_string(mesh.faces.size()) + ";");
  for (std::size_t f = 0; f < mesh.faces.size(); ++f)
    w.Line(depth + 2, std::to_string(mesh.faces[f].material) + Separator(f, mesh.faces.size()));
  for (const Material& m : mesh.materials) WriteMaterialText(w, depth + 2, m);
  w.Close(depth + 1);

  w.Close(depth);
}

void WriteFrameText(TextWriter& w, const Frame& frame) {
  w.Open(0, "Frame", frame.name);
  if (frame.hasTransform) {
    w.Open(1, "FrameTransformMatrix", "");
    std::string line;
    // The first closing semicolon ends the array of 16 and the second ends the matrix member.
    for (int i = 0; i < 16; ++i) line += Number(frame.matrix[i]) + (i < 15 ? "," : ";;");
    w.Line(2, line);
    w.Close(1);
  }
  for (const Mesh& mesh : frame.meshes) WriteMeshText(w, 1, mesh);
  w.Close(0);
}

// --- binary encoding ----------------------------------------------------------------------

class BinaryWriter {
 public:
  explicit BinaryWriter(int floatBits) : floatBits_(floatBits) {}
  std::string out;

  void Token(std::uint16_t token) { Raw(&token, 2); }
  void Dword(std::uint32_t value) { Raw(&value, 4); }
  // Length-prefixed with no terminator: "Mesh" takes a 2-byte token, a 4-byte count of 4 and four
  // characters, 10 bytes in all.
  void Name(const std::string& name) {
    Token(TOKEN_NAME);
    Dword(static_cast<std::uint32_t>(name.size()));
    out += name;
  }
  // A string is followed by its list separator, a token of its own.
  void String(const std::string& text) {
    Token(TOKEN_STRING);
    Dword(static_cast<std::uint32_t>(text.size()));
    out += text;
    Token(TOKEN_SEMICOLON);
  }
  void Open(const std::string& identifier, const std::string& name) {
    Name(identifier);
    if (!name.empty()) Name(name);
    Token(TOKEN_OBRACE);
  }
  void Close() { Token(TOKEN_CBRACE); }
  void Integers(const std::vector<std::uint32_t>& values) {
    Token(TOKEN_INTEGER_LIST);
    Dword(static_cast<std::uint32_t>(values.size()));
    for (auto v : values) Dword(v);
  }
  // A width of 64 writes doubles and any other value writes 4-byte floats. The list does not
  // record its width, so it must agree with the one in the header; WriteXFile takes both from
  // file.floatBits.
  void Floats(const std::vector<double>& values) {
    Token(TOKEN_FLOAT_LIST);
    Dword(static_cast<std::uint32_t>(values.size()));
    for (double v : values) {
      if (floatBits_ == 64) {
        Raw(&v, 8);
      } else {
        const float f = static_cast<float>(v);
        Raw(&f, 4);
      }
    }
  }

 private:
  void Raw(const void* data, std::size_t size) {
    // Little-endian on every host we build on; the format stores little-endian values.
    out.append(static_cast<const char*>(data), size);
  }
  int floatBits_;
};

std::vector<double> Flatten(const std::vector<Vec>& vectors) {
  std::vector<double> values;
  values.reserve(vectors.size() * 3);
  for (const Vec& v : vectors) {
    values.push_back(v.x);
    values.push_back(v.y);
    values.push_back(v.z);
  }
  return values;
}

// Puts all faces in one integer list: the face count, then each face's corner count and corners.
// Triangles 0,1,2 and 0,2,3 give 2, 3, 0, 1, 2, 3, 0, 2, 3.
std::vector<std::uint32_t> CountedFaces(const std::vector<std::vector<std::uint32_t>>& faces) {
  std::vector<std::uint32_t> values{static_cast<std::uint32_t>(faces.size())};
  for (const auto& face : faces) {
    values.push_back(static_cast<std::uint32_t>(face.size()));
    values.insert(values.end(), face.begin(), face.end());
  }
  return values;
}

void WriteMaterialBinary(BinaryWriter& w, const Material& m) {
  w.Open("Material", "");
  // All 11 numbers share one list without separators and are told apart by position, so the order
  // must stay that of WriteMaterialText.
  w.Floats({m.r, m.g, m.b, m.a, m.power, m.sr, m.sg, m.sb, m.er, m.eg, m.eb});
  if (!m.texture.empty()) {
    w.Open("TextureFilename", "");
    w.String(m.texture);
    w.Close();
  }
  w.Close();
}

void WriteMeshBinary(BinaryWriter& w, const Mesh& mesh) {
  w.Open("Mesh", mesh.name);
  w.Integers({static_cast<std::uint32_t>(mesh.positions.size())});
  w.Floats(Flatten(mesh.positions));
  w.Integers(CountedFaces(FaceCorners(mesh)));

  const FileNormals normals = MakeFileNormals(mesh);
  w.Open("MeshNormals", "");
  w.Integers({static_cast<std::uint32_t>(normals.normals.size())});
  w.Floats(Flatten(normals.normals));
  w.Integers(CountedFaces(normals.faceCorners));
  w.Close();

  w.Open("MeshTextureCoords", "");
  w.Integers({static_cast<std::uint32_t>(mesh.uvs.size())});
  std::vector<double> uv;
  for (const Uv& t : mesh.uvs) {
    uv.push_back(t.u);
    uv.push_back(t.v);
  }
  w.Floats(uv);
  w.Close();

  w.Open("MeshMaterialList", "");
  // Both counts and the face indices are integers, so they run on in one list: one material used
  // by two faces gives 1, 2, 0, 0.
  std::vector<std::uint32_t> list{static_cast<std::uint32_t>(mesh.materials.size()),
                                  static_cast<std::uint32_t>(mesh.faces.size())};
  for (const Face& face : mesh.faces) list.push_back(face.material);
  w.Integers(list);
  for (const Material& m : mesh.materials) WriteMaterialBinary(w, m);
  w.Close();

  w.Close();
}

void WriteFrameBinary(BinaryWriter& w, const Frame& frame) {
  w.Open("Frame", frame.name);
  if (frame.hasTransform) {
    w.Open("FrameTransformMatrix", "");
    w.Floats(std::vector<double>(frame.matrix, frame.matrix + 16));
    w.Close();
  }
  for (const Mesh& mesh : frame.meshes) WriteMeshBinary(w, mesh);
  w.Close();
}

}  // namespace

std::string XFileHeader(const XFile& file) {
  // Four groups of four characters and the terminator: minor version 2, text and 64 bits give "xof
  // 0302txt 0064". Both numbers must fit in two digits to keep this layout.
  char header[17];
  std::snprintf(header, sizeof header, "xof 03%02d%s00%02d", file.minorVersion,
                file.encoding == Encoding::Text ? "txt " : "bin ", file.floatBits);
  return std::string(header, 16);
}

FileNormals MakeFileNormals(const Mesh& mesh) {
  FileNormals result;
  const std::size_t vertexCount = mesh.positions.size();
  const std::size_t wanted = mesh.fileNormalCount == 0 ? vertexCount : mesh.fileNormalCount;
  for (const Face& face : mesh.faces) result.faceCorners.push_back(face.corners);

  if (wanted >= vertexCount) {
    result.normals = mesh.normals;
    const std::size_t extra = wanted - vertexCount;
    if (extra > mesh.faces.size()) return result;  // not ok: more normals than faces can use
    // Each extra normal goes after the vertex normals and takes over every corner of one face.
    // With 8 vertices and 10 normals wanted, faces 0 and 1 use entries 8 and 9, and later faces
    // keep their vertex numbers.
    for (std::size_t f = 0; f < extra; ++f) {
      result.normals.push_back(Normalized(mesh.FaceNormal(mesh.faces[f])));
      for (auto& corner : result.faceCorners[f]) corner = static_cast<std::uint32_t>(vertexCount + f);
    }
    result.ok = true;
    return result;
  }

  // Fewer normals than vertices: later vertices reuse an equal earlier normal.
  std::size_t merges = vertexCount - wanted;
  std::map<std::tuple<double, double, double>, std::uint32_t> seen;
  std::vector<std::uint32_t> remap(vertexCount);
  for (std::size_t v = 0; v < vertexCount; ++v) {
    const Vec n = mesh.normals[v];
    const auto key = std::make_tuple(n.x, n.y, n.z);
    const auto found = seen.find(key);
    // Merging runs from the front and stops once the surplus is used up; from then on even an
    // equal normal gets its own entry, which keeps the list at exactly the wanted length. With
    // normals A, A, B, A and 3 wanted, vertex 1 reuses entry 0 and the list becomes A, B, A.
    if (merges > 0 && found != seen.end()) {
      remap[v] = found->second;
      --merges;
    } else {
      remap[v] = static_cast<std::uint32_t>(result.normals.size());
      seen.emplace(key, remap[v]);
      result.normals.push_back(n);
    }
  }
  if (merges > 0) return result;  // not ok: too few equal normals to share
  // Corners still hold vertex numbers at this point; remap turns them into list entries, which for
  // the four vertices above are 0, 0, 1 and 2.
  for (auto& face : result.faceCorners)
    for (auto& corner : face) corner = remap[corner];
  result.ok = true;
  return result;
}

std::string WriteXFile(const XFile& file) {
  if (file.encoding == Encoding::Text) {
    TextWriter w;
    w.out = XFileHeader(file) + "\n";
    for (const Frame& frame : file.frames) WriteFrameText(w, frame);
    for (const Mesh& mesh : file.meshes) WriteMeshText(w, 0, mesh);
    return w.out;
  }
  BinaryWriter w(file.floatBits);
  // The first token follows at byte 16, with no line break as in the text form.
  w.out = XFileHeader(file);
  for (const Frame& frame : file.frames) WriteFrameBinary(w, frame);
  for (const Mesh& mesh : file.meshes) WriteMeshBinary(w, mesh);
  return w.out;
}

}  // namespace geometry
