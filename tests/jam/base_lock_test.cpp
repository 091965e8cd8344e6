// The write lock on byte 0 of .jhr, against other processes: forked children
// that lock the way other JAM tools do (fcntl F_SETLK on a descriptor of their
// own) and report through their exit status.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "tests/jam/jam_fixture.h"

namespace listgate::jam {
namespace {

using testing::JamFixture;
using namespace std::chrono_literals;

bool TryLockByte0(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return ::fcntl(fd, F_SETLK, &lock) == 0;
}

// Runs `child` in a forked process and answers its exit status.
int InChild(const std::function<int()>& child) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(child());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Another process's attempt: 0 locked, 1 refused, 2 could not open.
int OtherProcessLocks(const std::string& jhr) {
  return InChild([&] {
    const int fd = ::open(jhr.c_str(), O_RDWR);
    if (fd < 0) return 2;
    return TryLockByte0(fd) ? 0 : 1;
  });
}

TEST(BaseLockTest, AnotherProcessCannotLockWhileWeHoldIt) {
  JamFixture fixture;
  fixture.Make(1);
  auto base = fixture.Open();
  EXPECT_EQ(OtherProcessLocks(fixture.file(".jhr")), 0);
  ASSERT_TRUE(base->Lock().ok());
  EXPECT_TRUE(base->locked());
  EXPECT_EQ(OtherProcessLocks(fixture.file(".jhr")), 1);
  ASSERT_TRUE(base->Unlock().ok());
  EXPECT_EQ(OtherProcessLocks(fixture.file(".jhr")), 0);
  ASSERT_TRUE(base->Lock().ok());
  base.reset();  // closing releases it
  EXPECT_EQ(OtherProcessLocks(fixture.file(".jhr")), 0);
}

// A second MessageBase over the same files in this process would both get
// the lock we hold (POSIX locks belong to the process) and, on closing its
// descriptor, drop ours. Open refuses it, and our lock stays.
TEST(BaseLockTest, SecondOpenInTheSameProcessIsRefusedAndKeepsOurLock) {
  JamFixture fixture;
  fixture.Make(1);
  auto base = fixture.Open();
  ASSERT_TRUE(base->Lock().ok());
  std::unique_ptr<MessageBase> second;
  const Status status = MessageBase::Open(fixture.base(), MessageBase::Access::kReadOnly, second);
  EXPECT_EQ(status.kind(), Status::Kind::kRefused);
  EXPECT_EQ(status.reason(), fixture.file(".jhr") + " is open in this process already");
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(OtherProcessLocks(fixture.file(".jhr")), 1);  // still ours
  base.reset();
  EXPECT_TRUE(MessageBase::Open(fixture.base(), MessageBase::Access::kReadOnly, second).ok());
}

// Two names for one .jhr (a hard link) are one base.
TEST(BaseLockTest, SecondOpenThroughAnotherNameIsRefused) {
  JamFixture fixture;
  fixture.Make(1);
  for (const char* extension : {".jhr", ".jdt", ".jdx"}) {
    std::filesystem::create_hard_link(fixture.file(extension), fixture.dir() / (std::string("alias") + extension));
  }
  auto base = fixture.Open();
  std::unique_ptr<MessageBase> second;
  EXPECT_EQ(MessageBase::Open(fixture.dir() / "alias", MessageBase::Access::kReadOnly, second).kind(),
            Status::Kind::kRefused);
}

struct HeldLock {
  const char* name;
  std::chrono::milliseconds childHolds, patience;
  Status::Kind answer;
};

// Another tool holds the lock for a while; Lock waits up to its patience.
TEST(BaseLockTest, LockWaitsForAnotherProcessUpToItsPatience) {
  const HeldLock cases[] = {
      {"released in time", 300ms, 5000ms, Status::Kind::kOk},
      {"held longer than we wait", 3000ms, 200ms, Status::Kind::kBusy},
      {"no patience, one try", 3000ms, 0ms, Status::Kind::kBusy},
  };
  for (const HeldLock& c : cases) {
    JamFixture fixture;
    fixture.Make(1);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(fixture.file(".jhr").c_str(), O_RDWR);
      const char locked = fd >= 0 && TryLockByte0(fd) ? 'y' : 'n';
      if (::write(ready[1], &locked, 1) != 1) ::_exit(3);
      std::this_thread::sleep_for(c.childHolds);
      ::_exit(0);
    }
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ASSERT_EQ(locked, 'y');
    auto base = fixture.Open();
    const Status status = base->Lock(c.patience);
    EXPECT_EQ(status.kind(), c.answer) << c.name << ": " << status.reason();
    if (c.answer == Status::Kind::kBusy) {
      EXPECT_EQ(status.reason(), fixture.file(".jhr") + " is locked by another process") << c.name;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
  }
}

}  // namespace
}  // namespace listgate::jam
