// The 2018 deliverable damaging a sphere in the host program, as a user
// scripts it: the glued result is closed and smaller than the fragments,
// and a saved and reloaded scene evaluates to the same mesh.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/fixtures/kvhost_run.h"
#include "tests/fixtures/obj_result.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Closed;
using kvtest::Slurp;

// The path is absolute or relative as KV_TEST_SCRATCH_DIR is, and the script and this process must
// resolve it to the same file.
std::string Scratch(const std::string& name) { return (fs::path(KV_TEST_SCRATCH_DIR) / name).string(); }

// Sums the signed tetrahedra between the origin and each face. On closed, outward-wound shells the
// parts outside cancel, so separate fragments add up to the volume of the whole body.
double Volume(const Mesh& m) {
  double v = 0;
  for (const Face& f : m.faces) v += double(m.verts[f.v[0]] % (m.verts[f.v[1]] ^ m.verts[f.v[2]])) / 6;
  return v;
}

TEST(DamageInKvhost, ADamagedSphereIsClosedSmallerAndSurvivesASceneReload) {
  const std::string pid = std::to_string(getpid());
  const std::string fragments = Scratch("damage-a-" + pid + ".obj"), damaged = Scratch("damage-b-" + pid + ".obj"),
                    reloaded = Scratch("damage-c-" + pid + ".obj"), scene = Scratch("damage-" + pid + ".kvs");
  int status = -1;
  // The first export evaluates the modifier before the cube counts are set; the second overwrites
  // the same file, so it ends up holding the 4 x 4 x 4 fragments.
  const std::string out = kvtest::RunKvhostScript(
      KV_HOST_BINARY, KV_PLUGIN_DIR, "KVShatter_Max_2018_x64.dlm", KV_TEST_SCRATCH_DIR, "damage-kvhost-" + pid,
      "s = Sphere radius:20 segs:24 name:\"S\"\n"
      "m = KestrovShatter()\n"
      "addModifier s m\n"
      "exportFile \"" + fragments + "\"\n"
      "m.lock_spin = false\n"
      "m.num_cubes_x = 4\nm.num_cubes_y = 4\nm.num_cubes_z = 4\n"
      "m.fragment_go = true\n"
      "exportFile \"" + fragments + "\"\n"
      "m.mesh_glue = true\n"
      "m.mesh_relax = 0\n"
      "m.damage_random = 40\n"
      "m.damage_opt_seed = 9\n"
      "m.damage_go = true\n"
      "exportFile \"" + damaged + "\"\n"
      "saveMaxFile \"" + scene + "\"\n"
      "loadMaxFile \"" + scene + "\"\n"
      "exportFile \"" + reloaded + "\"\n"
      "print $S.modifiers[1].damage_random\n",
      &status);
  EXPECT_EQ(status, 0) << out;
  // The value is printed after loadMaxFile and looked up by node name, so a match shows that the
  // setting itself came back from the scene file.
  EXPECT_NE(out.find("40.0"), std::string::npos) << out;
  const Mesh a = kvtest::ReadObjMesh(fragments), b = kvtest::ReadObjMesh(damaged);
  EXPECT_TRUE(Closed(b));
  EXPECT_LT(b.getNumFaces(), a.getNumFaces());
  // The two bounds are wide on purpose: damage must take away more than 5 % of the fragments'
  // volume and leave more than 20 %.
  EXPECT_LT(Volume(b), 0.95 * Volume(a));
  EXPECT_GT(Volume(b), 0.2 * Volume(a));
  // The files are compared as text, so even a difference in the last printed digit fails.
  EXPECT_EQ(kvtest::ReadTextFile(reloaded), kvtest::ReadTextFile(damaged));
  // The checks above are all EXPECTs, so a failed one still reaches this cleanup.
  for (const std::string& f : {fragments, damaged, reloaded, scene}) fs::remove(f);
}

}  // namespace
