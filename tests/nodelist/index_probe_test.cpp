#include "nodelist/index_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fidonet/little_endian.h"
#include "nodelist/index_writer.h"
#include "tests/support/temp_dir.h"

namespace listgate::nodelist {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::TempDir;
using testing::WriteBytes;

constexpr std::size_t kBlock = 512;

// An index of `count` node keys: 3 keys make one leaf, the root (block 1);
// 300 keys make 9 leaves under one branch root (block 10).
Bytes GoodIndex(std::size_t count) {
  std::vector<IndexRecord> records;
  for (std::size_t i = 1; i <= count; ++i) {
    records.push_back({NodeAddress{2, 100, static_cast<std::uint16_t>(i), 0}, false, static_cast<std::int32_t>(i)});
  }
  return BuildIndexFile(records);
}

void Put16(Bytes& file, std::size_t at, std::int32_t value) {
  fidonet::StoreLe16(file.data() + at, static_cast<std::uint16_t>(value));
}
void Put32(Bytes& file, std::size_t at, std::int32_t value) {
  fidonet::StoreLe32(file.data() + at, static_cast<std::uint32_t>(value));
}
std::size_t RootOf(const Bytes& file) { return fidonet::LoadLe32(file.data() + 2); }

// The control block's fields and the root's.
void SetBlockSize(Bytes& file, std::int32_t size) { Put16(file, 0, size); }
void SetRoot(Bytes& file, std::int32_t block) { Put32(file, 2, block); }
void SetRootCount(Bytes& file, std::int32_t count) { Put16(file, RootOf(file) * kBlock + 12, count); }
void SetRootFirstChild(Bytes& file, std::int32_t block) { Put32(file, RootOf(file) * kBlock, block); }

struct ProbeCase {
  const char* what;
  std::size_t keys;  // of the good index that is then changed
  std::function<void(Bytes&)> change;
  std::optional<std::string> reason;  // nullopt: the file can serve
};

TEST(IndexProbe, TableOfIndexFilesGoodAndDamaged) {
  const ProbeCase cases[] = {
      {"a leaf root", 3, [](Bytes&) {}, std::nullopt},
      {"a branch root", 300, [](Bytes&) {}, std::nullopt},
      {"one byte short of a block", 3, [](Bytes& f) { f.resize(kBlock - 1); },
       "shorter than one 512-byte block (511 bytes)"},
      {"one byte", 3, [](Bytes& f) { f.resize(1); }, "shorter than one 512-byte block (1 byte)"},
      {"the control block alone", 3, [](Bytes& f) { f.resize(kBlock); }, "root block 1 lies past the end (1 block)"},
      {"block size 511", 3, [](Bytes& f) { SetBlockSize(f, 511); }, "block size 511 is below 512"},
      {"block size 0", 3, [](Bytes& f) { SetBlockSize(f, 0); }, "block size 0 is below 512"},
      {"block size 1024, the blocks laid out so", 3,
       [](Bytes& f) {
         SetBlockSize(f, 1024);
         Bytes wide(2 * 1024, 0);
         std::copy(f.begin(), f.begin() + kBlock, wide.begin());
         std::copy(f.begin() + kBlock, f.begin() + 2 * kBlock, wide.begin() + 1024);
         f = wide;
       },
       std::nullopt},
      {"block size 1024 in a file of 512-byte blocks", 3, [](Bytes& f) { SetBlockSize(f, 1024); },
       "root block 1 lies past the end (1 block)"},
      {"root 0", 3, [](Bytes& f) { SetRoot(f, 0); }, "root block 0 is the control block"},
      {"root -1", 3, [](Bytes& f) { SetRoot(f, -1); }, "root block -1 is negative"},
      {"root one past the last block", 300, [](Bytes& f) { SetRoot(f, 11); }, "root block 11 lies past the end (11 blocks)"},
      {"root the last block but one, a leaf", 300, [](Bytes& f) { SetRoot(f, 9); }, std::nullopt},
      {"leaf root with 0 entries", 3, [](Bytes& f) { SetRootCount(f, 0); },
       "root block 1 is a leaf with entry count 0 (1 to 62 fit)"},
      {"leaf root with 1 entry", 3, [](Bytes& f) { SetRootCount(f, 1); }, std::nullopt},
      {"leaf root with 62 entries", 3, [](Bytes& f) { SetRootCount(f, 62); }, std::nullopt},
      {"leaf root with 63 entries", 3, [](Bytes& f) { SetRootCount(f, 63); },
       "root block 1 is a leaf with entry count 63 (1 to 62 fit)"},
      {"leaf root with -1 entries", 3, [](Bytes& f) { SetRootCount(f, -1); },
       "root block 1 is a leaf with entry count -1 (1 to 62 fit)"},
      {"branch root with 0 entries", 300, [](Bytes& f) { SetRootCount(f, 0); },
       "root block 10 is a branch node with entry count 0 (1 to 41 fit)"},
      {"branch root with 41 entries", 300, [](Bytes& f) { SetRootCount(f, 41); }, std::nullopt},
      {"branch root with 42 entries", 300, [](Bytes& f) { SetRootCount(f, 42); },
       "root block 10 is a branch node with entry count 42 (1 to 41 fit)"},
      {"branch root with -3 entries", 300, [](Bytes& f) { SetRootCount(f, -3); },
       "root block 10 is a branch node with entry count -3 (1 to 41 fit)"},
      {"first child the control block", 300, [](Bytes& f) { SetRootFirstChild(f, 0); },
       "root block 10: its first child 0 is the control block"},
      {"first child -2", 300, [](Bytes& f) { SetRootFirstChild(f, -2); }, "root block 10: its first child -2 is negative"},
      {"first child the root", 300, [](Bytes& f) { SetRootFirstChild(f, 10); },
       "root block 10: its first child 10 is the root itself"},
      {"first child past the end", 300, [](Bytes& f) { SetRootFirstChild(f, 11); },
       "root block 10: its first child 11 lies past the end (11 blocks)"},
      {"first child the last leaf", 300, [](Bytes& f) { SetRootFirstChild(f, 9); }, std::nullopt},
  };
  TempDir folder;
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = GoodIndex(c.keys);
    c.change(file);
    WriteBytes(folder / "NODEX.ndx", file);
    EXPECT_EQ(ProbeIndexFile(folder / "NODEX.ndx"), c.reason);
  }
}

// A sparse file of blocks of 65535 bytes, its root block `root` a copy of a
// good leaf: past block 32767 a block starts beyond 2^31 - 1.
void WriteFarRoot(const std::string& path, std::int32_t root) {
  const Bytes good = GoodIndex(3);
  Bytes control(good.begin(), good.begin() + kBlock);
  SetBlockSize(control, 65535);
  SetRoot(control, root);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(control.data()), static_cast<std::streamsize>(kBlock));
  out.seekp(static_cast<std::streamoff>(root) * 65535);
  out.write(reinterpret_cast<const char*>(good.data() + kBlock), static_cast<std::streamsize>(kBlock));
  ASSERT_TRUE(out.good());
}

TEST(IndexProbe, ARootBeyondTheReachOfTheSearchIsNamed) {
  TempDir folder;
  WriteFarRoot(folder / "NODEX.ndx", 32767);  // starts at 2,147,418,345
  EXPECT_EQ(ProbeIndexFile(folder / "NODEX.ndx"), std::nullopt);
  WriteFarRoot(folder / "NODEX.ndx", 32768);  // starts at 2,147,483,520: the block's end is beyond
  EXPECT_EQ(ProbeIndexFile(folder / "NODEX.ndx"), std::nullopt);
  WriteFarRoot(folder / "NODEX.ndx", 32769);  // starts at 2,147,549,055
  EXPECT_EQ(ProbeIndexFile(folder / "NODEX.ndx"), "root block 32769 lies beyond the 2 GiB a search reaches");
}

// FIFOs and symbolic links as Linux makes them (Windows: WindowsPaths in
// tests/compiler names a missing index and a folder).
#ifndef _WIN32
TEST(IndexProbe, WhatIsNoFileToReadIsNamed) {
  TempDir folder;
  WriteBytes(folder / "plain", GoodIndex(3));
  WriteBytes(folder / "empty", {});
  ::mkdir((folder / "folder").c_str(), 0755);
  ::mkfifo((folder / "fifo").c_str(), 0644);
  ::symlink((folder / "plain").c_str(), (folder / "link").c_str());
  ::symlink((folder / "gone").c_str(), (folder / "dangling").c_str());
  const struct {
    std::string name;
    std::optional<std::string> reason;
  } cases[] = {
      {"gone", "missing"},
      {"plain/NODEX.ndx", "missing"},  // a file taken for a folder
      {"dangling", "missing"},
      {"folder", "not a regular file"},
      {"fifo", "not a regular file"},  // and no wait for a writer
      {"empty", "empty"},
      {"link", std::nullopt},
      {"plain", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProbeIndexFile(folder / c.name), c.reason);
  }
}
#endif

}  // namespace
}  // namespace listgate::nodelist
