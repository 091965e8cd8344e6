// A JAM base in a temporary folder for tests: made with the library, then
// read, changed or damaged byte by byte.
#ifndef LISTGATE_TESTS_JAM_JAM_FIXTURE_H
#define LISTGATE_TESTS_JAM_JAM_FIXTURE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "fidonet/little_endian.h"
#include "jam/jam_address.h"
#include "jam/jam_layout.h"
#include "jam/message_base.h"

namespace listgate::jam::testing {

// A netmail as a mail editor on 2:240/1 writes it.
inline HeaderRecord Netmail(const std::string& from, const std::string& to, const std::string& subject,
                            std::uint32_t attribute = kAttrLocal | kAttrTypeNet | kAttrPrivate) {
  HeaderRecord header;
  header.fixed.attribute = attribute;
  header.fixed.dateWritten = 1797242400;  // 2026-12-14 10:00:00 wall clock
  header.subfields = {
      {kSubfieldOAddress, 0, "2:240/1"},
      {kSubfieldDAddress, 0, "2:240/5.7"},
      {kSubfieldSenderName, 0, from},
      {kSubfieldReceiverName, 0, to},
      {kSubfieldSubject, 0, subject},
      {kSubfieldMsgId, 0, "2:240/1 6a1b2c3d"},
  };
  return header;
}

class JamFixture {
 public:
  std::string base() const { return dir_ / "netmail"; }
  std::string file(const char* extension) const { return base() + extension; }
  const listgate::testing::TempDir& dir() const { return dir_; }

  // A new empty base, open and locked.
  std::unique_ptr<MessageBase> Create() {
    std::unique_ptr<MessageBase> made;
    const Status status = MessageBase::Create(base(), 1700000000, made);
    EXPECT_TRUE(status.ok()) << status.reason();
    if (made) {
      EXPECT_TRUE(made->Lock().ok());
    }
    return made;
  }

  std::unique_ptr<MessageBase> Open(MessageBase::Access access = MessageBase::Access::kReadWrite) {
    std::unique_ptr<MessageBase> opened;
    const Status status = MessageBase::Open(base(), access, opened);
    EXPECT_TRUE(status.ok()) << status.reason();
    return opened;
  }

  // A closed base of `count` messages: "Text 1\r" ... with receivers "To 1" ...
  void Make(int count) {
    auto made = Create();
    for (int i = 1; i <= count; ++i) {
      std::uint32_t number = 0;
      const Status status = made->AppendMessage(Netmail("Sysop", "To " + std::to_string(i), "Subject"),
                                                "Text " + std::to_string(i) + "\r", number);
      ASSERT_TRUE(status.ok()) << status.reason();
    }
    ASSERT_TRUE(made->Sync().ok());
  }

  // Changing bytes of a closed base: these open the file on their own, which
  // would drop the lock of an open MessageBase of this process.
  std::vector<std::uint8_t> Bytes(const char* extension) const {
    std::ifstream in(file(extension), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Put(const char* extension, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream(file(extension), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::uint32_t Le32(const char* extension, std::size_t offset) const {
    return fidonet::LoadLe32(Bytes(extension).data() + offset);
  }
  void PutLe32(const char* extension, std::size_t offset, std::uint32_t value) const {
    std::vector<std::uint8_t> bytes = Bytes(extension);
    fidonet::StoreLe32(bytes.data() + offset, value);
    Put(extension, bytes);
  }
  void Resize(const char* extension, std::uint64_t size) const {
    std::filesystem::resize_file(file(extension), size);
  }
  std::uint64_t Size(const char* extension) const { return std::filesystem::file_size(file(extension)); }

 private:
  listgate::testing::TempDir dir_;
};

}  // namespace listgate::jam::testing

#endif  // LISTGATE_TESTS_JAM_JAM_FIXTURE_H
