/*
 * Turns triangle meshes into Wavefront OBJ text and back. Writing checks the face indices, formats
 * all groups into a memory stream with running offsets, since OBJ numbers vertices from 1 across
 * the whole file, and passes the finished buffer on to be written. Reading filters the text line
 * by line, collects its material names, lets tinyobjloader parse the result, and cuts the
 * file-wide arrays into one locally numbered mesh per shape. Both directions report failure by
 * returning false, with the reason in the optional error string.
 */
#include "host/kvhost/obj_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#ifndef TINYOBJLOADER_USE_DOUBLE
#define TINYOBJLOADER_USE_DOUBLE
#endif
#include <tiny_obj_loader.h>

#include "host/util/file_write.h"

namespace {

// A null error pointer means the caller does not want the reason, so the failure paths need no
// test of their own.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// The index is used for an empty name alone: index 3 gives "mesh_3". WriteObj numbers shapes on
// from the meshes, so unnamed groups of the two kinds do not share a name.
std::string GroupName(const std::string& name, size_t index) {
  std::string s = name.empty() ? "mesh_" + std::to_string(index) : name;
  // isspace is undefined for negative values, which UTF-8 bytes have where char is signed, hence
  // the cast.
  for (char& c : s)
    if (std::isspace(static_cast<unsigned char>(c))) c = '_';
  return s;
}

// Runs before anything is formatted, because WriteMesh adds its offset to each index without a
// test. In a mesh of 4 vertices, index 4 would silently name the first vertex of the next group.
// DWORD is unsigned, so a stored -1 also fails the comparison.
bool FacesValid(const Mesh& m) {
  const DWORD nv = DWORD(m.getNumVerts());
  for (int f = 0; f < m.getNumFaces(); ++f)
    for (DWORD v : m.faces[size_t(f)].v)
      if (v >= nv) return false;
  if (m.mapSupport(1)) {
    const DWORD nt = DWORD(m.Map(1).getNumVerts());
    // WriteMesh looks up channel 1 with the mesh's own face number, so both face lists must have
    // the same length.
    if (m.Map(1).getNumFaces() != m.getNumFaces()) return false;
    for (const TVFace& tf : m.Map(1).tf)
      for (DWORD t : tf.t)
        if (t >= nt) return false;
  }
  return true;
}

// Enough digits that every float reads back as itself.
void Put(std::FILE* f, const char* tag, float a, float b, float c) {
  std::fprintf(f, "%s %.9g %.9g %.9g\n", tag, double(a), double(b), double(c));
}

// vbase and tbase count the vertices and texture vertices written by earlier groups. With vbase 8,
// local vertex 0 is printed as 9. The two are kept apart because a mesh without channel 1 adds to
// vbase only.
void WriteMesh(std::FILE* f, const NamedMesh& nm, size_t index, size_t vbase, size_t tbase) {
  const Mesh& m = nm.mesh;
  std::fprintf(f, "g %s\n", GroupName(nm.name, index).c_str());
  for (const Point3& p : m.verts) Put(f, "v", p.x, p.y, p.z);
  const bool uv = m.mapSupport(1);
  if (uv)
    for (const UVVert& t : m.Map(1).tv) std::fprintf(f, "vt %.9g %.9g\n", double(t.x), double(t.y));
  // Starts at no valid id, so that a first face with id 0 still gets its usemtl line. Without one
  // it would inherit the material of the group before, as usemtl stays in force across "g" lines.
  int mat = -1;
  for (int i = 0; i < m.getNumFaces(); ++i) {
    const Face& fc = m.faces[size_t(i)];
    // Faces keep their order and are not sorted by material: ids 2, 2, 5, 2 give three usemtl
    // lines.
    if (fc.getMatID() != mat) {
      mat = fc.getMatID();
      std::fprintf(f, "usemtl mat_%d\n", mat);
    }
    std::fputc('f', f);
    for (int c = 0; c < 3; ++c) {
      if (uv) std::fprintf(f, " %zu/%zu", vbase + fc.v[c] + 1, tbase + m.Map(1).tf[size_t(i)].t[c] + 1);
      else std::fprintf(f, " %zu", vbase + fc.v[c] + 1);
    }
    std::fputc('\n', f);
  }
}

// One group of polylines; returns the vertices written.
size_t WriteLines(std::FILE* f, const NamedLines& nl, size_t index, size_t vbase) {
  std::fprintf(f, "g %s\n", GroupName(nl.name, index).c_str());
  size_t written = 0;
  for (const PolyLine& l : nl.lines)
    for (const Point3& p : l.pts) {
      Put(f, "v", p.x, p.y, p.z);
      ++written;
    }
  // The one-based file index of the current polyline's first vertex. With vbase 10 and polylines
  // of 4 and 3 points, the two records begin at 11 and 15.
  size_t first = vbase + 1;
  for (const PolyLine& l : nl.lines) {
    const size_t n = l.pts.size();
    if (n >= 2) {
      std::fputc('l', f);
      for (size_t k = 0; k < n; ++k) std::fprintf(f, " %zu", first + k);
      // Closing a two-point line would only run back over its single segment.
      if (l.closed && n > 2) std::fprintf(f, " %zu", first);
      std::fputc('\n', f);
    }
    // Advances for a polyline too short to get a record as well, because its vertices were written
    // above; otherwise later records would name the wrong points.
    first += n;
  }
  return written;
}

}  // namespace

bool WriteObj(const std::string& path, const std::vector<NamedMesh>& meshes, std::string* error,
              const std::vector<NamedLines>& shapes) {
  for (const NamedMesh& nm : meshes)
    if (!FacesValid(nm.mesh)) {
      SetError(error, "Mesh \"" + nm.name + "\" has faces that name missing vertices");
      return false;
    }
  // Made in memory, then written whole beside the old file and renamed over
  // it, so a failed export leaves an older file of that name as it was.
  char* text = nullptr;
  size_t length = 0;
  // The stream stores the buffer's address and length in text and length when it is flushed or
  // closed, so neither may be used before the fclose below. The buffer then has to be released
  // with free.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(open_memstream(&text, &length), &std::fclose);
  // Stays empty until the stream is closed, since the buffer may move while it grows.
  std::unique_ptr<char, void (*)(void*)> own(nullptr, &std::free);
  if (!f) {
    SetError(error, "Cannot write \"" + path + "\" (out of memory)");
    return false;
  }
  std::fprintf(f.get(), "# kvhost mesh export\n");
  size_t vbase = 0, tbase = 0;
  for (size_t i = 0; i < meshes.size(); ++i) {
    WriteMesh(f.get(), meshes[i], i, vbase, tbase);
    // The offsets advance after the mesh is written, by the counts WriteMesh put out, and tbase
    // under the same channel test.
    vbase += size_t(meshes[i].mesh.getNumVerts());
    if (meshes[i].mesh.mapSupport(1)) tbase += size_t(meshes[i].mesh.Map(1).getNumVerts());
  }
  // Polylines continue the vertex numbering of the meshes. They have no texture vertices, so tbase
  // is finished by now.
  for (size_t i = 0; i < shapes.size(); ++i) vbase += WriteLines(f.get(), shapes[i], meshes.size() + i, vbase);
  // The error flag has to be read while the stream is open. release() then keeps the unique_ptr
  // from closing it a second time, and fclose's own result counts because it flushes the last
  // data.
  const bool streamOk = !std::ferror(f.get());
  const bool made = std::fclose(f.release()) == 0 && streamOk;
  own.reset(text);
  // This text stands when the memory stream failed, in which case WriteWholeFile is not called.
  std::string why = "out of memory";
  if (made && kv::WriteWholeFile(path, text, length, &why)) return true;
  SetError(error, "Cannot write \"" + path + "\" (" + why + ")");
  return false;
}

namespace {

// Answers the "mtllib" line we put in front of the file with one material
// per "usemtl" name found in it, so names survive without any .mtl file.
class NamedMaterials : public tinyobj::MaterialReader {
 public:
  explicit NamedMaterials(std::vector<std::string> names) : names_(std::move(names)) {}
  // LoadObj calls this on reaching the mtllib line, which PrepareText puts first, so the map is
  // filled before any usemtl line is looked up in it. The position in names_ becomes the material
  // index when the list starts empty.
  bool operator()(const std::string&, std::vector<tinyobj::material_t>* materials,
                  std::map<std::string, int>* matMap, std::string*, std::string*) override {
    for (const std::string& n : names_) {
      if (matMap->count(n)) continue;
      tinyobj::material_t m{};  // value-initialised: the library leaves enum fields unset
      m.name = n;
      (*matMap)[n] = int(materials->size());
      materials->push_back(m);
    }
    return true;
  }

 private:
  std::vector<std::string> names_;
};

// Why a line cannot be OBJ text: a byte no text file holds (binary data),
// or a coordinate of v, vt or vn that is no finite number ("nan", "inf",
// "1e999", "1.5x"), which the reader would turn into a NaN or a 0 vertex.
// Empty when the line is fine.
std::string LineFault(std::string_view line) {
  for (char ch : line) {
    const unsigned char c = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass, so UTF-8 names are accepted, and '\r' passes for files with CRLF
    // line ends. getline has already removed the newline.
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\f' && c != '\v') return "binary data, not an OBJ file";
  }
  std::istringstream words{std::string(line)};
  std::string key, word;
  words >> key;
  if (key != "v" && key != "vt" && key != "vn") return "";
  // Goes through all words up to a '#', so optional further values on the line are held to the
  // same rule.
  while (words >> word && word[0] != '#') {
    char* end = nullptr;
    errno = 0;
    const double x = std::strtod(word.c_str(), &end);
    // A character left at end means a partly numeric word such as "1.5x". 1e39 is finite as a
    // double but beyond float, hence the FLT_MAX test.
    if (*end || errno == ERANGE || !std::isfinite(x) || std::fabs(x) > double(FLT_MAX))
      return "\"" + word + "\" is not a finite number";
  }
  return "";
}

// The OBJ text without its mtllib lines, and the usemtl names in order;
// false with the reason for a line that is no OBJ text.
bool PrepareText(std::istream& in, std::vector<std::string>& names, std::string& text, std::string& fault) {
  text = "mtllib kvhost_materials\n";
  std::string line;
  // Counts the lines of the source file, without the added first line, so the number in a message
  // matches what an editor shows.
  for (size_t number = 1; std::getline(in, line); ++number) {
    if (std::string why = LineFault(line); !why.empty()) {
      fault = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    size_t s = line.find_first_not_of(" \t");
    std::string_view body = s == std::string::npos ? std::string_view() : std::string_view(line).substr(s);
    if (body.rfind("mtllib", 0) == 0) continue;
    // The length test guards body[6], and the space test keeps a longer keyword such as "usemtlx"
    // from counting as a material.
    if (body.rfind("usemtl", 0) == 0 && body.size() > 6 && std::isspace(static_cast<unsigned char>(body[6]))) {
      std::string n(body.substr(6));
      // For a name of blanks only, find_first_not_of gives npos and the whole string goes. The
      // next line then wraps npos + 1 to 0, which is valid on an empty string.
      n.erase(0, n.find_first_not_of(" \t"));
      n.erase(n.find_last_not_of(" \t\r") + 1);
      // Kept in order of first use, since that position is the id MaterialId gives to names not of
      // the mat_<n> form.
      if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    text += line;
    text += '\n';
  }
  return true;
}

// "mat_12" gives 12, while "wood" as the second name in the file gives its index, 1. A face
// without a material (index -1) gets 0.
MtlID MaterialId(const std::vector<tinyobj::material_t>& mats, int index) {
  if (index < 0 || index >= int(mats.size())) return 0;
  const std::string& n = mats[size_t(index)].name;
  // At most five digits may follow "mat_", which covers 65535 and keeps stoul from overflowing.
  // "mat_70000" passes here but fails the range test and falls back to the index.
  if (n.rfind("mat_", 0) == 0 && n.size() > 4 && n.size() <= 9 &&
      std::all_of(n.begin() + 4, n.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    unsigned long id = std::stoul(n.substr(4));
    if (id <= 0xFFFF) return MtlID(id);
  }
  return MtlID(std::min(index, 0xFFFF));
}

// Local numbering of the global indices a shape uses, in file order.
std::map<int, DWORD> Renumber(const std::vector<int>& used) {
  // The map drops duplicates and iterates in ascending order, so used indices 7, 3, 7, 5 become 3
  // to 0, 5 to 1 and 7 to 2.
  std::map<int, DWORD> local;
  for (int i : used) local.emplace(i, 0);
  DWORD n = 0;
  for (auto& [g, l] : local) l = n++;
  return local;
}

// Index faults are found before out is touched. The shape's vertices are then copied under the
// numbers Renumber gives them.
bool BuildMesh(const tinyobj::attrib_t& at, const tinyobj::shape_t& sh,
               const std::vector<tinyobj::material_t>& mats, NamedMesh& out, std::string* error) {
  const auto& idx = sh.mesh.indices;
  const int nv = int(at.vertices.size() / 3), nt = int(at.texcoords.size() / 2);
  std::vector<int> vs, ts;
  bool anyUV = false;
  for (const tinyobj::index_t& i : idx) {
    // A negative texture index means the corner has none, so only the vertex index needs a lower
    // bound.
    if (i.vertex_index < 0 || i.vertex_index >= nv || i.texcoord_index >= nt) {
      SetError(error, "Group \"" + sh.name + "\" has a face index outside the file's vertices");
      return false;
    }
    vs.push_back(i.vertex_index);
    // Takes one entry per textured corner, repeats included, so that ts being shorter than idx
    // shows that some corner has no texture vertex.
    if (i.texcoord_index >= 0) { ts.push_back(i.texcoord_index); anyUV = true; }
  }
  std::map<int, DWORD> vmap = Renumber(vs), tmap = Renumber(ts);
  Mesh& m = out.mesh;
  out.name = sh.name;
  m.setNumVerts(int(vmap.size()));
  for (auto [g, l] : vmap)
    m.verts[l] = Point3(at.vertices[size_t(3 * g)], at.vertices[size_t(3 * g + 1)], at.vertices[size_t(3 * g + 2)]);
  // Three indices per face, because LoadObj is called with triangulation on.
  const int nf = int(idx.size() / 3);
  // The face count comes before channel 1 is turned on; nothing here sizes the channel's own face
  // list, which the loop below fills.
  m.setNumFaces(nf);
  if (anyUV) {
    m.setMapSupport(1);
    // Corners without a texture vertex share one extra zero vertex.
    m.Map(1).setNumVerts(int(tmap.size()) + (ts.size() < idx.size() ? 1 : 0));
    for (auto [g, l] : tmap)
      m.Map(1).tv[l] = UVVert(float(at.texcoords[size_t(2 * g)]), float(at.texcoords[size_t(2 * g + 1)]), 0.f);
  }
  for (int f = 0; f < nf; ++f) {
    Face& fc = m.faces[size_t(f)];
    for (int c = 0; c < 3; ++c) {
      const tinyobj::index_t& i = idx[size_t(3 * f + c)];
      fc.v[c] = vmap[i.vertex_index];
      // With 6 mapped texture vertices, an untextured corner gets index 6, the extra one. The
      // lookups only use keys already in tmap, so its size stays fixed during the loop.
      if (anyUV) m.Map(1).tf[size_t(f)].t[c] = i.texcoord_index >= 0 ? tmap[i.texcoord_index] : DWORD(tmap.size());
    }
    fc.setMatID(MaterialId(mats, f < int(sh.mesh.material_ids.size()) ? sh.mesh.material_ids[size_t(f)] : -1));
    // An OBJ smoothing group n becomes the host's group bit n-1 (0: none).
    unsigned sg = f < int(sh.mesh.smoothing_group_ids.size()) ? sh.mesh.smoothing_group_ids[size_t(f)] : 0;
    // Groups past 32 wrap around, so 33 shares bit 0 with group 1; a shift by 32 or more would be
    // undefined.
    fc.smGroup = sg ? 1u << ((sg - 1) % 32) : 0;
  }
  return true;
}

}  // namespace

bool ReadObj(const std::string& path, std::vector<NamedMesh>& out, std::string* error) {
  std::error_code ec;
  // Opening a directory as a stream can succeed on Linux and fail only on reading, so it is told
  // apart here.
  if (std::filesystem::is_directory(path, ec)) {
    SetError(error, "Cannot read \"" + path + "\": it is a directory");
    return false;
  }
  std::ifstream in(path);
  if (!in) {
    SetError(error, "Cannot open \"" + path + "\"");
    return false;
  }
  std::vector<std::string> names;
  std::string prepared, fault;
  const bool isText = PrepareText(in, names, prepared, fault);
  // A read error ends the getline loop just as the end of the file does and leaves isText true, so
  // bad() is asked first.
  if (in.bad()) {
    SetError(error, "Cannot read \"" + path + "\"");
    return false;
  }
  if (!isText) {
    SetError(error, "Cannot read \"" + path + "\": " + fault);
    return false;
  }
  std::istringstream text(std::move(prepared));
  NamedMaterials reader(names);
  tinyobj::attrib_t attrib;
  std::vector<tinyobj::shape_t> shapes;
  std::vector<tinyobj::material_t> mats;
  std::string warn, err;
  if (!tinyobj::LoadObj(&attrib, &shapes, &mats, &warn, &err, &text, &reader, true)) {
    SetError(error, "Cannot read \"" + path + "\": " + err);
    return false;
  }
  std::vector<NamedMesh> meshes;
  for (const tinyobj::shape_t& sh : shapes) {
    // Groups holding only lines or points have no face indices; polylines written by WriteObj are
    // therefore not read back as meshes.
    if (sh.mesh.indices.empty()) continue;
    NamedMesh nm;
    if (!BuildMesh(attrib, sh, mats, nm, error)) return false;
    meshes.push_back(std::move(nm));
  }
  // Reached only when each group was built, so a failure in a late group leaves the caller's list
  // alone.
  out = std::move(meshes);
  return true;
}
