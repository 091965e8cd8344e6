// Byte layout of a Version 7 nodelist index (NODEX.NDX): the one home of its
// offsets, used by the search, the writer, the checker and the probe. Fields are loaded
// byte by byte, so none is ever read through a misaligned pointer.
//
// The file is a row of blocks; block n starts at byte blockSize * n.
//
//   Block 0, the control block           Every other block, a node
//   off  type  field                     off  type  field
//     0  u16   blockSize                   0  s32   firstChild (-1: a leaf)
//     2  s32   rootBlock                   4  s32   previous node on its level, 0: none
//     6  s32   highBlock                   8  s32   next node on its level, 0: none
//    10  s32   lowLeaf                    12  s16   entryCount
//    14  s32   highLeaf                   14  u16   firstKeyOffset (0 in an empty node)
//    18  s32   freeList                   16        entries, then zeros, then the keys
//    22  u16   levels                               packed against the end of the block
//    24  u16   parity: XOR of the twelve u16 words at 0..23
//
//   Branch entry (12 bytes)              Leaf entry (8 bytes)
//     0  u16   keyOffset (from block start)  0  u16   keyOffset
//     2  u16   keyLength                     2  u16   keyLength
//     4  s32   value                         4  s32   value
//     8  s32   child: block for targets above this key (and below the next)
//
//   Address key: u16 zone, u16 net, u16 node, and u16 point in 8-byte keys only.
//
// The search uses only blockSize and rootBlock of the control block, and only
// firstChild, entryCount and the entries of a node; the writer fills in all.
// doc/v7-index.md tells how the search walks the tree and how the writer lays
// it out.
#ifndef LISTGATE_NODELIST_INDEX_LAYOUT_H
#define LISTGATE_NODELIST_INDEX_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace listgate::nodelist::layout {

// Only the first kBlockBytes bytes of any block are read, whatever blockSize says.
inline constexpr std::size_t kBlockBytes = 512;

namespace control {
inline constexpr std::size_t kBlockSize = 0;
inline constexpr std::size_t kRootBlock = 2;
inline constexpr std::size_t kHighBlock = 6;
inline constexpr std::size_t kLowLeaf = 10;
inline constexpr std::size_t kHighLeaf = 14;
inline constexpr std::size_t kFreeList = 18;
inline constexpr std::size_t kLevels = 22;
inline constexpr std::size_t kParity = 24;
}  // namespace control

namespace node {
inline constexpr std::size_t kFirstChild = 0;
inline constexpr std::size_t kPrevious = 4;
inline constexpr std::size_t kNext = 8;
inline constexpr std::size_t kEntryCount = 12;
inline constexpr std::size_t kFirstKeyOffset = 14;
inline constexpr std::size_t kEntries = 16;
inline constexpr std::int32_t kLeafMark = -1;  // firstChild of a leaf
}  // namespace node

namespace entry {
inline constexpr std::size_t kKeyOffset = 0;
inline constexpr std::size_t kKeyLength = 2;
inline constexpr std::size_t kValue = 4;
inline constexpr std::size_t kChild = 8;
inline constexpr std::size_t kBranchBytes = 12;
inline constexpr std::size_t kLeafBytes = 8;
}  // namespace entry

// As many entries as fit in the bytes read: 16 + 41 * 12 = 508, 16 + 62 * 8 = 512.
inline constexpr int kMaxBranchEntries = static_cast<int>((kBlockBytes - node::kEntries) / entry::kBranchBytes);
inline constexpr int kMaxLeafEntries = static_cast<int>((kBlockBytes - node::kEntries) / entry::kLeafBytes);
static_assert(kMaxBranchEntries == 41 && kMaxLeafEntries == 62);

// The search's copy of a key: its bytes, then a NUL.
inline constexpr std::size_t kKeyBufferBytes = 160;
inline constexpr std::size_t kMaxKeyLength = kKeyBufferBytes - 1;

inline constexpr std::size_t kNodeKeyBytes = 6;   // zone, net, node
inline constexpr std::size_t kPointKeyBytes = 8;  // zone, net, node, point

// The search's own loads: the module links nothing of the tools, so it keeps
// these three rather than fidonet/little_endian.h, which the writer and the
// checker use with the offsets above.
inline std::uint16_t LoadU16(const unsigned char* at) {
  return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

inline std::int16_t LoadS16(const unsigned char* at) {
  return static_cast<std::int16_t>(LoadU16(at));
}

inline std::int32_t LoadS32(const unsigned char* at) {
  const std::uint32_t bits = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                             std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
  return static_cast<std::int32_t>(bits);
}

}  // namespace listgate::nodelist::layout

#endif  // LISTGATE_NODELIST_INDEX_LAYOUT_H
