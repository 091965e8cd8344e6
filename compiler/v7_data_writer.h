// NODEX.DAT and NODEX.DTP, the V7+ data files, built from the listed systems
// in index order. The index (NODEX.NDX) is built from the DAT offsets.
#ifndef LISTGATE_COMPILER_V7_DATA_WRITER_H
#define LISTGATE_COMPILER_V7_DATA_WRITER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "compiler/big_allocator.h"
#include "compiler/list_reader.h"

namespace listgate::compiler {

// Names longer than this are cut in the DAT record, so that the packed text
// (three names and the DTP offset) always fits its one-byte length.
inline constexpr std::size_t kMaxDatNameLength = 120;


// Receives the bytes of one output file, in order, a chunk at a time.
using ByteSink = std::function<void(std::span<const std::uint8_t>)>;

// Writes NODEX.DAT to `dat` and NODEX.DTP to `dtp` and returns the DAT offset
// of each system, in the order given.
// REQUIRES: `systems` sorted by address (a node before its points), no two
// with the same address, and each file below 2 GiB (checked by the caller
// with V7DataSizes).
BigVector<std::uint32_t> WriteV7Data(std::span<const ListedSystem* const> systems, const ByteSink& dat,
                                       const ByteSink& dtp);

struct V7DataSizes {
  std::uint64_t dat = 0;
  std::uint64_t dtp = 0;
};
V7DataSizes MeasureV7Data(std::span<const ListedSystem* const> systems);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_V7_DATA_WRITER_H
