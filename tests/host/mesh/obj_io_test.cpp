/*
 * Writes named meshes as OBJ text and reads them back, then feeds the reader hand-written files.
 * ReadObj and WriteObj report failure by returning false with a message in err. A failed read
 * leaves the output vector as it was, while a successful one replaces its contents, which is why
 * several tests put a "keep" entry there first. The files live in a directory that the fixture
 * makes for each test.
 */
#include "host/kvhost/obj_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class ObjIo : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() / ("kv_obj_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  // Runs after a failed ASSERT too, so no files are left behind.
  void TearDown() override { fs::remove_all(dir_); }
  // Without text it just builds the path, which lets a test name a file that does not exist or
  // write it another way.
  std::string File(const char* name, const char* text = nullptr) {
    std::string p = (dir_ / name).string();
    if (text) std::ofstream(p) << text;
    return p;
  }
  fs::path dir_;
};

// Two triangles with two material ids and awkward float values and UVs.
Mesh TwoMaterialMesh(float shift) {
  Mesh m;
  m.setNumVerts(4);
  // Values such as 1/3 and 123456.789 come back equal only if enough digits are written; 1e-30 and
  // -1e10 would suffer from a fixed number of decimals.
  m.verts = {Point3(0.1f + shift, -0.0f, 1e-7f), Point3(1.f / 3.f, 123456.789f, -2.5f),
             Point3(3.14159274f, 1e-30f, 0.7f), Point3(-1e10f, 0.2f, 0.3f)};
  m.setNumFaces(2);
  m.faces[0].setVerts(0, 1, 2);
  m.faces[1].setVerts(2, 1, 3);
  m.faces[0].setMatID(3);
  m.faces[1].setMatID(12);
  m.setMapSupport(1);
  m.Map(1).setNumVerts(5);
  m.Map(1).tv = {UVVert(0.f, 0.f, 0.f), UVVert(1.f, 0.1f, 0.f), UVVert(0.3333333f, 0.9f, 0.f),
                 UVVert(0.5f, 0.25f, 0.f), UVVert(7.f, -3.f, 0.f)};
  m.Map(1).tf[0] = TVFace(0, 1, 2);
  // The UV indexes differ from the vertex indexes (2, 1, 3), so mixing up the two lists would
  // show.
  m.Map(1).tf[1] = TVFace(3, 4, 0);
  return m;
}

TEST_F(ObjIo, RoundTripIsExact) {
  // The shift changes the first vertex, so swapped meshes would be noticed.
  std::vector<NamedMesh> in{{"Box001", TwoMaterialMesh(0.f)}, {"second one", TwoMaterialMesh(5.f)}};
  std::string path = File("rt.obj");
  std::string err;
  ASSERT_TRUE(WriteObj(path, in, &err)) << err;
  std::vector<NamedMesh> out;
  ASSERT_TRUE(ReadObj(path, out, &err)) << err;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].name, "Box001");
  // The space in the name comes back as an underscore.
  EXPECT_EQ(out[1].name, "second_one");
  for (size_t i = 0; i < 2; ++i) {
    const Mesh &a = in[i].mesh, &b = out[i].mesh;
    EXPECT_EQ(b.verts, a.verts);
    ASSERT_EQ(b.getNumFaces(), a.getNumFaces());
    for (int f = 0; f < a.getNumFaces(); ++f) {
      // OBJ numbers vertices through the whole file from 1, so the second mesh's faces start at 5
      // there and must come back starting at 0.
      for (int c = 0; c < 3; ++c) EXPECT_EQ(b.faces[size_t(f)].v[c], a.faces[size_t(f)].v[c]);
      EXPECT_EQ(b.faces[size_t(f)].getMatID(), a.faces[size_t(f)].getMatID());
    }
    ASSERT_TRUE(b.mapSupport(1));
    EXPECT_EQ(b.Map(1).tv, a.Map(1).tv);
    EXPECT_EQ(b.Map(1).tf, a.Map(1).tf);
  }
}

TEST_F(ObjIo, ReadsForeignFilesSafely) {
  // Negative indexes count back from the latest vertex, so -4 to -1 are the four corners of the
  // quad. The mtllib line names a material library the reader can do without.
  std::string path = File("foreign.obj",
                          "mtllib ../../../../etc/passwd\n"
                          "o quad\n"
                          "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                          "usemtl brick\n"
                          "f -4 -3 -2 -1\n"
                          "g other\n"
                          "v 5 5 5\nv 6 5 5\nv 6 6 5\n"
                          "usemtl mat_40\n"
                          "s 2\n"
                          "f 5 6 7\n");
  std::vector<NamedMesh> out;
  std::string err;
  ASSERT_TRUE(ReadObj(path, out, &err)) << err;
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].mesh.getNumFaces(), 2);  // quad triangulated
  EXPECT_EQ(out[0].mesh.getNumVerts(), 4);
  // The file has no vt lines, so channel 1 stays off.
  EXPECT_FALSE(out[0].mesh.mapSupport(1));
  EXPECT_EQ(out[0].mesh.faces[0].getMatID(), 0);  // first name used: 0
  EXPECT_EQ(out[1].mesh.getNumVerts(), 3);
  // Index 5 in the file is the first vertex of the second object, hence 0 in its own mesh.
  EXPECT_EQ(out[1].mesh.faces[0].v[0], 0u);
  // Here the id comes from the number in the name mat_40, unlike "brick", which has none.
  EXPECT_EQ(out[1].mesh.faces[0].getMatID(), 40);
  EXPECT_EQ(out[1].mesh.faces[0].smGroup, 2u);
}

TEST_F(ObjIo, ErrorsLeaveTheOutputAlone) {
  std::vector<NamedMesh> out{{"keep", Mesh()}};
  std::string err;
  EXPECT_FALSE(ReadObj(File("missing.obj"), out, &err));
  EXPECT_NE(err.find("Cannot open"), std::string::npos);
  // The face asks for vertex 9 of 2, which must fail the whole read.
  EXPECT_FALSE(ReadObj(File("bad.obj", "v 0 0 0\nv 1 0 0\nf 1 2 9\n"), out, &err));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].name, "keep");

  Mesh broken = TwoMaterialMesh(0.f);
  // The writer checks indexes as well: 77 is beyond the mesh's four vertices.
  broken.faces[1].v[2] = 77;
  EXPECT_FALSE(WriteObj(File("broken.obj"), {{"b", broken}}, &err));
  // The missing directory is not created, so the file can't be opened.
  EXPECT_FALSE(WriteObj((dir_ / "no_such_dir" / "x.obj").string(), {{"a", TwoMaterialMesh(0.f)}}, &err));
  EXPECT_NE(err.find("Cannot write"), std::string::npos);
}

// Numbers that are no finite float and binary data are refused with the
// line, never read as a NaN or a 0 vertex or as nothing; a directory too.
TEST_F(ObjIo, NonFiniteNumbersAndBinaryDataAreRefused) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;
  };
  // 1e999 is too large even for a double, while 1e39 fits a double but not a float, whose limit is
  // about 3.4e38. The binary text passes its length, 22, because a plain literal would end at the
  // first zero byte; its escape is split off since the E after it would be read as another hex
  // digit.
  const Case cases[] = {
      {"huge.obj", "v 0 0 0\nv 1e999 0 0\nv 0 1 0\nf 1 2 3\n", "line 2: \"1e999\" is not a finite number"},
      {"nan.obj", "v nan 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "line 1: \"nan\" is not a finite number"},
      {"inf.obj", "v 0 0 0\nv 1 0 0\nvt -inf 0\nv 0 1 0\nf 1 2 4\n", "line 3: \"-inf\" is not a finite number"},
      {"float.obj", "v 0 0 0\nvn 0 0 1e39\n", "line 2: \"1e39\" is not a finite number"},
      {"junk.obj", "v 0 0 0\nv 1.5x 0 0\n", "line 2: \"1.5x\" is not a finite number"},
      {"binary.obj", std::string("v 0 0 0\n\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0", 22), "line 2: binary data, not an OBJ file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File(c.name);
    // Written here rather than through File, whose C string would stop at the first zero byte;
    // binary mode keeps the bytes unchanged.
    std::ofstream(path, std::ios::binary) << c.text;
    std::vector<NamedMesh> out{{"keep", Mesh()}};
    std::string err;
    EXPECT_FALSE(ReadObj(path, out, &err));
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
    EXPECT_EQ(out.size(), 1u);
  }
  std::vector<NamedMesh> out;
  std::string err;
  // An exponent, a leading plus and a trailing comment are all accepted.
  EXPECT_TRUE(ReadObj(File("fine.obj", "v -1.5e3 0 +2 # a comment\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"), out, &err)) << err;
  // On Linux a directory can be opened like a file, so it needs its own check and message.
  EXPECT_FALSE(ReadObj(dir_.string(), out, &err));
  EXPECT_NE(err.find("it is a directory"), std::string::npos) << err;
}

TEST_F(ObjIo, EmptyMeshesAndEmptyFiles) {
  std::string path = File("empty.obj");
  ASSERT_TRUE(WriteObj(path, {{"nothing", Mesh()}}));
  // Starts with an entry to show that a successful read clears it, even when the file holds no
  // mesh.
  std::vector<NamedMesh> out{{"x", Mesh()}};
  ASSERT_TRUE(ReadObj(path, out));
  EXPECT_TRUE(out.empty());
}

}  // namespace
