// Whole-or-nothing writes: whatever operation fails, the file holds its old
// bytes or the new ones, and no temporary file stays behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "files/atomic_file.h"
#include "files/temporary_name.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/temp_dir.h"

namespace listgate::files {
namespace {

using testing::DirectoryContents;
using testing::FaultyFileSystem;
using testing::ReadBytes;
using testing::TempDir;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(AtomicFileTest, AFailingOperationLeavesTheOldFileOrTheNewOneAndNoTemporary) {
  // Fails operation 1, then 2, and so on, each time in a fresh folder, so every step of the write
  // gets its turn without the test knowing how many there are. Once failAt passes the last step
  // nothing fails, error is 0 and the loop ends.
  for (int failAt = 1;; ++failAt) {
    TempDir dir;
    dir.Write("record", "old");
    FaultyFileSystem files(failAt);
    const int error = WriteFileAtomically(files, dir / "record", Bytes("new contents"), 0644);
    const auto contents = DirectoryContents(dir.path());
    // A temporary left behind would be a second entry beside "record".
    ASSERT_EQ(contents.size(), 1u) << "failing operation " << failAt;
    const std::string kept(contents.at("record").begin(), contents.at("record").end());
    if (error == 0) {
      EXPECT_EQ(kept, "new contents");
      break;
    }
    // An error does not promise the old bytes: a step can fail after the new file has taken the
    // name.
    EXPECT_TRUE(kept == "old" || kept == "new contents") << "failing operation " << failAt << ": " << kept;
    ASSERT_LT(failAt, 20) << "never completes";
  }
}

TEST(AtomicFileTest, LinkTakesOnlyAFreeNameAndTheTemporaryGoes) {
  TempDir dir;
  dir.Write("2.msg", "taken");
  PosixFileSystem files;
  AtomicFile file(files);
  ASSERT_EQ(file.Create(dir.path(), "msg", 0644), 0);
  ASSERT_EQ(file.Write(Bytes("notice")), 0);
  ASSERT_EQ(file.Finish(), 0);
  // A taken name must not use up the file: the same object is linked under the next name.
  EXPECT_EQ(file.LinkTo(dir / "2.msg"), EEXIST);
  EXPECT_EQ(file.LinkTo(dir / "3.msg"), 0);
  EXPECT_EQ(dir.Read("2.msg"), "taken");
  EXPECT_EQ(dir.Read("3.msg"), "notice");
  // Counted while the AtomicFile is still in scope, so the successful link removed the temporary,
  // not the destructor.
  EXPECT_EQ(DirectoryContents(dir.path()).size(), 2u);
}

TEST(AtomicFileTest, AnUnnamedFileIsRemoved) {
  TempDir dir;
  PosixFileSystem files;
  {
    // Never finished or linked; the inner scope ends its life before the folder is looked at.
    AtomicFile file(files);
    ASSERT_EQ(file.Create(dir.path(), "record", 0644), 0);
    ASSERT_EQ(file.Write(Bytes("half")), 0);
  }
  EXPECT_TRUE(DirectoryContents(dir.path()).empty());
}

TEST(TemporaryNameTest, NamesAreUniqueAndRecognised) {
  const std::string a = TemporaryPath("/x", "msg"), b = TemporaryPath("/x", "msg");
  EXPECT_NE(a, b);
  // substr(3) drops "/x/", leaving the bare file name.
  EXPECT_TRUE(IsTemporaryName(a.substr(3)));
  for (const char* other : {"2.msg", "listgate.screened", ".listgate-.tmp", "NODEX.ndx", ".listgate-1-2-x"}) {
    EXPECT_FALSE(IsTemporaryName(other)) << other;
  }
}

// A folder may be shared by several runs: only a dead process's files are
// leftovers.
TEST(TemporaryNameTest, OnlyADeadProcesssFilesAreLeftOvers) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  // Until it is reaped, an exited child still holds its process number.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string dead = ".listgate-" + std::to_string(child) + "-1-replace.tmp";
  EXPECT_TRUE(IsLeftOver(dead));
  EXPECT_FALSE(IsLeftOver(TemporaryPath("/x", "replace").substr(3)));                  // ours
  EXPECT_FALSE(IsLeftOver(".listgate-" + std::to_string(::getppid()) + "-1-x.tmp"));  // running
  // A foreign name, then process fields that name no single process: a letter, an empty or
  // negative number, and 0.
  for (const char* other : {"netmail.jhr", ".listgate-x-1-y.tmp", ".listgate--1-y.tmp", ".listgate-0-1-y.tmp"}) {
    EXPECT_FALSE(IsLeftOver(other)) << other;
  }
}

}  // namespace
}  // namespace listgate::files
