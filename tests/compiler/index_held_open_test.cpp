// A compile that replaces NODEX.ndx while another program reads the old one.
// Windows replaces an open file only when every handle to it shares its
// deletion: listgate.dll opens the index so, a tosser's own nodelist code
// may not. Either way the index under the name is whole, the old or the new
// one, and a compile that cannot replace it says why in the sysop's words and
// leaves no file of its own. Windows builds only; run under Wine.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compile_job.h"
#include "nodelist/index_search.h"
#include "tests/compiler/dated_list.h"
#include "tests/support/temp_dir.h"

namespace listgate::compiler {
namespace {

using testing::DatedList;
using testing::TempDir;

// A list that lists 2:240/<node> (and its host).
std::string ListOf(int node) {
  return DatedList({2027, 1, 1}, "Zone,2,Europe,Here,Z,49-1,9600\r\nHost,240,Net_240,Bonn,Host_Sysop,49-2,9600\r\n," +
                                     std::to_string(node) + ",System,Bonn,Sysop,-Unpublished-,300\r\n");
}

class IndexHeldOpen : public ::testing::Test {
 protected:
  // Compiles the list of `node` into the folder; the error text, or empty.
  std::string Compile(int node) {
    folder_.Write("NODELIST.001", ListOf(node));
    CompileOptions options;
    options.outputDir = folder_.path();
    options.nodelists = {folder_ / "NODELIST.001"};
    try {
      CompileNodelists(options, [](const std::string&) {});
      return {};
    } catch (const CompileError& error) {
      return error.what();
    }
  }
  bool Lists(int node) const {
    NodeAddress address{2, 240, static_cast<std::uint16_t>(node), 0};
    return nodelist::FindInIndex(index_.c_str(), &address, nodelist::CompareAddressKey) != -1;
  }
  // Opens the index for reading as a Host's own code may: sharing reading,
  // and deleting only if asked.
  HANDLE OpenIndex(bool shareDelete) const {
    const DWORD share = FILE_SHARE_READ | (shareDelete ? FILE_SHARE_DELETE : 0);
    return ::CreateFileA(index_.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::vector<std::string> LeftOvers() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(".listgate-", 0) == 0) found.push_back(name);
    }
    return found;
  }
  static std::vector<std::uint8_t> ReadThrough(HANDLE handle) {
    std::vector<std::uint8_t> bytes(1 << 16);
    DWORD got = 0;
    ::SetFilePointer(handle, 0, nullptr, FILE_BEGIN);
    if (::ReadFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) == 0) got = 0;
    bytes.resize(got);
    return bytes;
  }

  TempDir folder_;
  std::string index_ = folder_ / "NODEX.ndx";
};

TEST_F(IndexHeldOpen, AReaderThatDoesNotShareDeletionKeepsTheOldIndexWholeAndTheCompileSaysWhy) {
  ASSERT_EQ(Compile(1), "");
  const std::vector<std::uint8_t> before = testing::ReadBytes(index_);
  const HANDLE reader = OpenIndex(false);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);

  const std::string error = Compile(5);
  EXPECT_NE(error.find("NODEX.ndx: cannot rename into place: another program has it open and does not let it be "
                       "replaced"),
            std::string::npos)
      << error;
  EXPECT_NE(error.find("the old file stays whole"), std::string::npos) << error;
  EXPECT_EQ(ReadThrough(reader), before);
  EXPECT_EQ(testing::ReadBytes(index_), before);
  EXPECT_TRUE(Lists(1));
  EXPECT_EQ(LeftOvers(), std::vector<std::string>{});

  // Once the reader lets go, the next compile replaces it.
  ::CloseHandle(reader);
  ASSERT_EQ(Compile(5), "");
  EXPECT_TRUE(Lists(5));
  EXPECT_FALSE(Lists(1));
}

// 64-bit Windows only: under the 32-bit Wine that qemu-i386 runs, this
// test's second thread beside the compile's own made the program fail now
// and then (a rename answered "Bad file descriptor", then the emulator
// crashed), which real Windows threads are not known to do. The 32-bit build
// runs the compile's own thread in the case above.
#ifdef _WIN64
DWORD WINAPI CloseLater(void* handle) {
  ::Sleep(300);
  ::CloseHandle(static_cast<HANDLE>(handle));
  return 0;
}

// listgate.dll opens the index sharing its deletion, for one lookup. Wine,
// like Windows without POSIX rename semantics (before Windows 10 1809, or
// not on NTFS), still refuses to replace a file while it is open: the
// compile tries again for about a second, long enough for a lookup.
TEST_F(IndexHeldOpen, AReaderThatLetsGoWithinTheRetriesIsWaitedFor) {
  ASSERT_EQ(Compile(1), "");
  const std::vector<std::uint8_t> before = testing::ReadBytes(index_);
  const HANDLE reader = OpenIndex(true);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadThrough(reader), before);
  // Lets go of the index 300 ms on, while the compile is under way.
  const HANDLE closer = ::CreateThread(nullptr, 0, CloseLater, reader, 0, nullptr);
  ASSERT_NE(closer, nullptr);

  EXPECT_EQ(Compile(5), "");
  ::WaitForSingleObject(closer, INFINITE);
  ::CloseHandle(closer);
  EXPECT_TRUE(Lists(5));
  EXPECT_EQ(LeftOvers(), std::vector<std::string>{});
}

#endif  // _WIN64

}  // namespace
}  // namespace listgate::compiler
