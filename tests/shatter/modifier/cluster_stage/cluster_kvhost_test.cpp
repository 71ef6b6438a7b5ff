// The deliverables clustering a sphere in the host program, as a user
// scripts it: closed clusters, a rollout edit taken back by undo, single
// debris removed and given back, a scene reload, and the earlier version
// without clustering by texture map.
#include <gtest/gtest.h>

#include <unistd.h>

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

std::string Scratch(const std::string& name) { return (fs::path(KV_TEST_SCRATCH_DIR) / name).string(); }

// The common start of both scripts. It ends with a newline, so a test can append its own lines,
// and it leaves clustering off until the test has made its settings.
const std::string kSphere =
    "s = Sphere radius:20 segs:24 name:\"S\"\n"
    "m = KestrovShatter()\n"
    "addModifier s m\n"
    "m.lock_spin = false\n"
    "m.num_cubes_x = 4\nm.num_cubes_y = 4\nm.num_cubes_z = 4\n"
    "m.fragment_go = true\n"
    "m.mesh_glue = true\n"
    "m.mesh_relax = 0\n";

TEST(ClusteringInKvhost, ClustersSurviveUndoDebrisRemovalAndASceneReload) {
  // The process id in each file name keeps test runs going on at the same time from overwriting
  // each other's files.
  const std::string pid = std::to_string(getpid());
  const auto file = [&](const char* n) { return Scratch(std::string("clusters-") + n + "-" + pid + ".obj"); };
  const std::string scene = Scratch("clusters-" + pid + ".kvs");
  int status = -1;
  // The steps build on one another. File a is the reference, b follows the edit in the rollout, c
  // the undo, d the removal of single debris, e its return and f the reload of the saved scene.
  // The edit through the rollout needs the node selected and the modify panel open, hence the two
  // lines before it.
  const std::string out = kvtest::RunKvhostScript(
      KV_HOST_BINARY, KV_PLUGIN_DIR, "KVShatter_Max_2018_x64.dlm", KV_TEST_SCRATCH_DIR, "clusters-kvhost-" + pid,
      kSphere +
          "m.clusters_by_radial_count = 2\n"
          "m.clusters_single_amount = 50\n"
          "m.clusters_crumb_max = 1\n"
          "m.clusters_go = true\n"
          "exportFile \"" + file("a") + "\"\n"
          "select s\n"
          "max modify mode\n"
          "uiSetValue \"Clusters\" 1025 5\n"
          "exportFile \"" + file("b") + "\"\n"
          "max undo\n"
          "print m.clusters_by_radial_count\n"
          "exportFile \"" + file("c") + "\"\n"
          "m.clusters_single_remove = true\n"
          "exportFile \"" + file("d") + "\"\n"
          "m.clusters_single_remove = false\n"
          "exportFile \"" + file("e") + "\"\n"
          "saveMaxFile \"" + scene + "\"\n"
          "loadMaxFile \"" + scene + "\"\n"
          "exportFile \"" + file("f") + "\"\n",
      &status);
  EXPECT_EQ(status, 0) << out;
  // Files c, e and f are not parsed, since they are compared with a byte for byte.
  const Mesh a = kvtest::ReadObjMesh(file("a")), b = kvtest::ReadObjMesh(file("b")), d = kvtest::ReadObjMesh(file("d"));
  EXPECT_TRUE(Closed(a));
  EXPECT_TRUE(Closed(b));
  EXPECT_TRUE(Closed(d));
  EXPECT_NE(Slurp(file("b")), Slurp(file("a")));  // five planes cut otherwise
  // Comparing the whole output also catches warnings and errors that leave the exit status at 0.
  EXPECT_EQ(out, "2\n") << out;  // the radial count back, and nothing else said
  EXPECT_EQ(Slurp(file("c")), Slurp(file("a")));  // undone
  EXPECT_LT(d.getNumFaces(), a.getNumFaces());   // without the debris
  EXPECT_EQ(Slurp(file("e")), Slurp(file("a")));  // given back
  EXPECT_EQ(Slurp(file("f")), Slurp(file("a")));  // reloaded
  // The expectations above do not end the test when they fail, so the files are removed in that
  // case too.
  for (const char* n : {"a", "b", "c", "d", "e", "f"}) fs::remove(file(n));
  fs::remove(scene);
}

TEST(ClusteringInKvhost, TheEarlierVersionClustersWithoutTextureMaps) {
  const std::string pid = std::to_string(getpid());
  const std::string clustered = Scratch("clusters-2017-" + pid + ".obj");
  int status = -1;
  // The export comes before the print, because the print names a property this plugin does not
  // have and is meant to fail. For the same reason the exit status is not checked.
  const std::string out = kvtest::RunKvhostScript(
      KV_HOST_BINARY, KV_PLUGIN_DIR, "KVShatter_Max_2017_x64.dlm", KV_TEST_SCRATCH_DIR, "clusters-2017-" + pid,
      kSphere +
          "m.clusters_by_pcloud_count = 5\n"
          "m.clusters_by_half_count = 2\n"
          "m.clusters_go = true\n"
          "exportFile \"" + clustered + "\"\n"
          "print m.clusters_by_texture_map_enable\n",
      &status);
  // Searched for rather than compared whole, as the host may print more around the error.
  EXPECT_NE(out.find("Unknown property: \"clusters_by_texture_map_enable\""), std::string::npos) << out;
  EXPECT_TRUE(Closed(kvtest::ReadObjMesh(clustered)));
  fs::remove(clustered);
}

}  // namespace
