// NODEX.DAT and NODEX.DTP, the V7+ data files, built from the listed systems
// in index order. The index (NODEX.NDX) is built from the DAT offsets.
#ifndef LISTGATE_COMPILER_V7_DATA_WRITER_H
#define LISTGATE_COMPILER_V7_DATA_WRITER_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compiler/list_reader.h"

namespace listgate::compiler {

// Names longer than this are cut in the DAT record, so that the packed text
// (three names and the DTP offset) always fits its one-byte length.
inline constexpr std::size_t kMaxDatNameLength = 120;

inline constexpr std::size_t kDatFixedSize = 22;
inline constexpr std::size_t kDtpHeaderSize = 5;
inline constexpr std::size_t kDtpTopLinkSize = 6;
inline constexpr std::size_t kDtpAllFixSize = 18;
inline constexpr std::size_t kDtpAddFixSize = 6;
inline constexpr std::uint32_t kNoLink = 0xFFFFFFFFu;

struct V7DataFiles {
  std::vector<std::uint8_t> dat;
  std::vector<std::uint8_t> dtp;
  std::vector<std::uint32_t> datOffsets;  // one per system, in the order given
};

// REQUIRES: `systems` sorted by address (a node before its points), no two
// with the same address, and the total size below 4 GiB.
V7DataFiles BuildV7Data(std::span<const ListedSystem> systems);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_V7_DATA_WRITER_H
