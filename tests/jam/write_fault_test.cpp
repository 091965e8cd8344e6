// Crashes at every step of every change. A file layer that fails the Nth
// write or sync stands for a crash there; the files are then laid out as a
// crash could leave them (each file as it was last synced, plus any subset of
// the writes made since), and every such base must read without damage, with
// the changed message either as it was or as it was meant to become.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <map>

#include "jam/file_ops.h"
#include "tests/jam/jam_fixture.h"

namespace listgate::jam {
namespace {

using testing::JamFixture;
using testing::Netmail;

class CrashingFileOps final : public FileOps {
 public:
  explicit CrashingFileOps(int failAt) : failAt_(failAt) {}

  int ReadAt(int fd, std::uint64_t offset, std::span<std::uint8_t> into, std::size_t& got) override {
    return real_.ReadAt(fd, offset, into, got);
  }
  int Size(int fd, std::uint64_t& size) override { return real_.Size(fd, size); }
  // Past the crash nothing reaches the disk.
  int WriteAt(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) override {
    if (++calls_ >= failAt_) return EIO;
    Remember(fd);
    pending_.push_back(Pending{fd, offset, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    return real_.WriteAt(fd, offset, bytes);
  }
  int Truncate(int fd, std::uint64_t size) override { return ++calls_ >= failAt_ ? EIO : real_.Truncate(fd, size); }
  int Sync(int fd) override {
    if (++calls_ >= failAt_) return EIO;
    if (const int error = real_.Sync(fd); error != 0) return error;
    Remember(fd);
    files_[fd].synced = Content(fd);
    std::erase_if(pending_, [fd](const Pending& p) { return p.fd == fd; });
    return 0;
  }

  bool crashed() const { return calls_ >= failAt_; }
  std::size_t pendingWrites() const { return pending_.size(); }

  // Lays the files out as a crash could leave them: writes whose bit is set
  // in `kept` reached the disk, the other pending ones did not.
  void LayOut(std::uint32_t kept) const {
    for (const auto& [fd, file] : files_) {
      std::vector<std::uint8_t> bytes = file.synced;
      for (std::size_t i = 0; i < pending_.size(); ++i) {
        const Pending& write = pending_[i];
        if (write.fd != fd || (kept & (1u << i)) == 0) continue;
        const auto end = static_cast<std::size_t>(write.offset + write.bytes.size());
        if (bytes.size() < end) bytes.resize(end);
        std::copy(write.bytes.begin(), write.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(write.offset));
      }
      std::ofstream(file.path, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }

 private:
  struct Pending {
    int fd;
    std::uint64_t offset;
    std::vector<std::uint8_t> bytes;
  };
  struct File {
    std::string path;
    std::vector<std::uint8_t> synced;
  };

  std::vector<std::uint8_t> Content(int fd) {
    std::uint64_t size = 0;
    real_.Size(fd, size);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    real_.ReadAt(fd, 0, bytes, got);
    bytes.resize(got);
    return bytes;
  }
  // The first time a file is written, it is taken as it stands: what the
  // test made before was synced.
  void Remember(int fd) {
    if (files_.count(fd) != 0) return;
    char path[4096];
    const ssize_t length = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    files_[fd] = File{std::string(path, length > 0 ? static_cast<std::size_t>(length) : 0), Content(fd)};
  }

  PosixFileOps real_;
  int failAt_;
  int calls_ = 0;
  std::map<int, File> files_;
  std::vector<Pending> pending_;
};

struct Change {
  const char* name;
  std::function<Status(MessageBase&)> run;
  // Checks message 1 (or the new message 3) in a base after a crash.
  std::function<void(const MessageBase&, const std::string& where)> check;
};

std::string Receiver(const Message& message) { return std::string(message.header.First(kSubfieldReceiverName)); }

TEST(WriteFaultTest, EveryIndexedMessageIsWholeAfterACrashAnywhere) {
  const Change changes[] = {
      {"append",
       [](MessageBase& base) {
         std::uint32_t number = 0;
         return base.AppendMessage(Netmail("Sysop", "New", "S"), "New text\r", number);
       },
       [](const MessageBase& base, const std::string& where) {
         Message message;
         const Status status = base.ReadMessage(3, message);
         if (status.kind() == Status::Kind::kNotFound) return;  // not there yet: fine
         ASSERT_TRUE(status.ok()) << where << status.reason();
         EXPECT_EQ(message.text, "New text\r") << where;
         EXPECT_EQ(Receiver(message), "New") << where;
       }},
      {"append two at once",
       [](MessageBase& base) {
         std::vector<std::uint32_t> numbers;
         return base.AppendMessages({{Netmail("Sysop", "New", "S"), "New text\r"},
                                     {Netmail("Sysop", "Newer", "S"), "Newer text\r"}},
                                    numbers);
       },
       [](const MessageBase& base, const std::string& where) {
         Message message, next;
         const Status status = base.ReadMessage(3, message), nextStatus = base.ReadMessage(4, next);
         // One index write for both: both there, or neither.
         EXPECT_EQ(status.kind(), nextStatus.kind()) << where;
         if (status.kind() == Status::Kind::kNotFound) return;
         ASSERT_TRUE(status.ok() && nextStatus.ok()) << where << status.reason() << nextStatus.reason();
         EXPECT_EQ(message.text, "New text\r") << where;
         EXPECT_EQ(next.text, "Newer text\r") << where;
         EXPECT_EQ(Receiver(next), "Newer") << where;
       }},
      {"replace two grown headers at once",
       [](MessageBase& base) {
         HeaderRecord one = Netmail("Sysop", "To 1 readdressed", "Subject");
         // Message 2 keeps its receiver: every case checks that it stays readable as it was.
         HeaderRecord two = Netmail("Sysop", "To 2", "Subject");
         two.subfields.push_back({kSubfieldFtsKludge, 0, "Via ListGate"});
         return base.ReplaceHeaders({{1, one}, {2, two}});
       },
       [](const MessageBase& base, const std::string& where) {
         for (const std::uint32_t number : {1u, 2u}) {
           Message message;
           const Status status = base.ReadMessage(number, message);
           ASSERT_TRUE(status.ok()) << where << status.reason();
           EXPECT_EQ(message.text, "Text " + std::to_string(number) + "\r") << where;
           EXPECT_FALSE(message.header.fixed.deleted()) << where;
         }
         Message first;
         ASSERT_TRUE(base.ReadMessage(1, first).ok()) << where;
         EXPECT_TRUE(Receiver(first) == "To 1" || Receiver(first) == "To 1 readdressed") << where;
       }},
      {"replace with a grown header",
       [](MessageBase& base) {
         HeaderRecord grown = Netmail("Sysop", "To 1 readdressed", "Subject");
         grown.subfields.push_back({kSubfieldFtsKludge, 0, "Via ListGate"});
         return base.ReplaceHeader(1, grown);
       },
       [](const MessageBase& base, const std::string& where) {
         Message message;
         const Status status = base.ReadMessage(1, message);
         ASSERT_TRUE(status.ok()) << where << status.reason();
         EXPECT_EQ(message.text, "Text 1\r") << where;
         EXPECT_FALSE(message.header.fixed.deleted()) << where;
         EXPECT_TRUE(Receiver(message) == "To 1" || Receiver(message) == "To 1 readdressed") << where;
       }},
      {"delete",
       [](MessageBase& base) { return base.DeleteMessage(1); },
       [](const MessageBase& base, const std::string& where) {
         Message message;
         const Status status = base.ReadMessage(1, message);
         if (status.kind() == Status::Kind::kNotFound) return;
         ASSERT_TRUE(status.ok()) << where << status.reason();
         EXPECT_EQ(message.text, "Text 1\r") << where;
       }},
      {"update in place",
       [](MessageBase& base) {
         Message message;
         if (Status status = base.ReadMessage(1, message); !status.ok()) return status;
         message.header.fixed.attribute |= kAttrSent | kAttrOrphan;
         return base.UpdateFixedHeader(1, message.header.fixed);
       },
       [](const MessageBase& base, const std::string& where) {
         Message message;
         const Status status = base.ReadMessage(1, message);
         ASSERT_TRUE(status.ok()) << where << status.reason();
         EXPECT_EQ(message.text, "Text 1\r") << where;
       }},
  };

  for (const Change& change : changes) {
    bool crashed = true;
    for (int failAt = 1; crashed; ++failAt) {
      ASSERT_LT(failAt, 50) << change.name;
      JamFixture fixture;
      fixture.Make(2);
      CrashingFileOps ops(failAt);
      {
        std::unique_ptr<MessageBase> base;
        ASSERT_TRUE(MessageBase::Open(fixture.base(), MessageBase::Access::kReadWrite, base, &ops).ok());
        ASSERT_TRUE(base->Lock().ok());
        const Status status = change.run(*base);
        crashed = ops.crashed();
        EXPECT_EQ(status.ok(), !crashed) << change.name << " failing at " << failAt << ": " << status.reason();
      }
      // Past the last step, the change went through; a crash before the
      // caller's Sync() may still lose any of its unsynced writes.
      ASSERT_LE(ops.pendingWrites(), 8u);
      for (std::uint32_t kept = 0; kept < (1u << ops.pendingWrites()); ++kept) {
        ops.LayOut(kept);
        const std::string where = std::string(change.name) + ", crash at step " + std::to_string(failAt) +
                                  ", pending writes kept " + std::to_string(kept) + ": ";
        auto base = fixture.Open(MessageBase::Access::kReadOnly);
        ASSERT_NE(base, nullptr) << where;
        std::vector<IndexEntry> entries;
        ASSERT_TRUE(base->ListMessages(entries).ok()) << where;
        for (const IndexEntry& entry : entries) {
          Message message;
          const Status status = base->ReadMessage(entry.number, message);
          EXPECT_TRUE(status.ok()) << where << status.reason();
        }
        Message second;
        ASSERT_TRUE(base->ReadMessage(2, second).ok()) << where;
        EXPECT_EQ(second.text, "Text 2\r") << where;
        EXPECT_EQ(Receiver(second), "To 2") << where;
        change.check(*base, where);
      }
    }
  }
}

}  // namespace
}  // namespace listgate::jam
