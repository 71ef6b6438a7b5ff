// Writing whole files: a failure part-way keeps the old file, a success
// replaces it keeping its mode, links lead to the file they name, devices
// are written in place.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/util/file_write.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty string when the file cannot be opened, so comparing with the expected text also
// catches a missing file.
std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class WholeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep runs in parallel out of each other's directory.
    dir_ = fs::temp_directory_path() / ("kv_file_write_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Counts directory entries, so that a temporary file left behind by a write shows up.
  size_t Entries() const { return size_t(std::distance(fs::directory_iterator(dir_), fs::directory_iterator())); }
  fs::path dir_;
};

TEST_F(WholeFile, ReplacesKeepingTheModeAndFollowsLinks) {
  const fs::path file = dir_ / "scene.kvs", link = dir_ / "link.kvs";
  std::string err;
  ASSERT_TRUE(kv::WriteWholeFile(file.string(), "old", 3, &err)) << err;
  // A mode unlike the usual default, so that a replacement which did not carry it over would be
  // noticed.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(kv::WriteWholeFile(file.string(), "newer", 5, &err)) << err;
  EXPECT_EQ(Slurp(file), "newer");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The target is a bare file name, which the system resolves from the link's own directory.
  fs::create_symlink(file.filename(), link);
  ASSERT_TRUE(kv::WriteWholeFile(link.string(), "via link", 8, &err)) << err;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(file), "via link");
  // Just the file and its link.
  EXPECT_EQ(Entries(), 2u);
  EXPECT_TRUE(kv::WriteWholeFile("/dev/null", "x", 1, &err)) << err;
}

TEST_F(WholeFile, FailuresAreReportedAndKeepTheOldFile) {
  const fs::path file = dir_ / "picture.png";
  std::string err;
  ASSERT_TRUE(kv::WriteWholeFile(file.string(), "old picture", 11, &err)) << err;
  // A file size limit fails the write part-way, as a full disk or a quota does.
  const pid_t pid = ::fork();
  // The limit is set in a child because it holds for the whole process and, with the hard limit
  // lowered too, could not normally be raised again for later tests.
  if (pid == 0) {
    // By default this signal would end the child; ignored, the write returns an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // 1000 bytes are allowed and 5000 are written, so the failure comes after the writing has
    // begun.
    rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(5000, 'x');
    std::string why;
    // The exit status carries the result to the parent: 0 for the expected failure, 1 for an
    // unexpected success, 2 for another reason. _exit skips the exit handlers inherited from the
    // test program.
    const bool ok = kv::WriteWholeFile(file.string(), big.data(), big.size(), &why);
    ::_exit(ok ? 1 : why.find("File too large") != std::string::npos ? 0 : 2);
  }
  int st = 0;
  ::waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(Slurp(file), "old picture");
  EXPECT_EQ(Entries(), 1u);  // nothing left beside it

  // This device opens normally but fails each write as a full disk would.
  EXPECT_FALSE(kv::WriteWholeFile("/dev/full", "x", 1, &err));
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
  EXPECT_FALSE(kv::WriteWholeFile((dir_ / "no" / "such.png").string(), "x", 1, &err));
  EXPECT_NE(err.find("No such file or directory"), std::string::npos) << err;
  EXPECT_FALSE(kv::WriteWholeFile(dir_.string(), "x", 1, &err));
  EXPECT_NE(err.find("Is a directory"), std::string::npos) << err;
}

}  // namespace
