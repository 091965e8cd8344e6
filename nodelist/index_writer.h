// Builds a Version 7 nodelist index (NODEX.NDX) in memory, with every field
// of the format filled in (doc/v7-index.md, nodelist/index_layout.h), so that
// a reader that uses more of them than our search does finds them set:
// 512-byte blocks; the control block with all its fields and the parity;
// then the leaves in key order, each branch level, and the root last; sideways
// links on every level; keys packed against the end of each block.
//
// Every key is in a leaf. A key that starts a new leaf also goes up into the
// branch level as a separator with the same value, so a reader may answer from
// a branch entry or descend to the leaf and get the same value either way.
// No level ends in an empty branch node.
#ifndef LISTGATE_NODELIST_INDEX_WRITER_H
#define LISTGATE_NODELIST_INDEX_WRITER_H

#include <cstdint>
#include <span>
#include <vector>

#include "moduleapi/records.h"

namespace listgate::nodelist {

struct IndexRecord {
  NodeAddress address;  // from moduleapi/records.h
  bool pointKey;        // false: 6-byte node key (zone,net,node); true: 8-byte key with the point
  std::int32_t value;   // stored with the key (in NODEX.DAT: the record's byte offset)
};

// Builds a whole NODEX.NDX in memory, laid out as above. `records` must be sorted
// ascending as CompareAddressKey orders them (a 6-byte key counts as point 0) and hold no two equal keys;
// otherwise it throws std::invalid_argument. An empty set gives a root that is an empty leaf: every search
// answers -1, but `listgate check` and ProbeIndexFile (nodelist/index_probe.h) call such a file damaged,
// and the compiler never writes one (it stops when nothing is listed).
// A node key (pointKey false) whose address has a point other than 0 would lose that point, so it
// throws std::invalid_argument as well.
std::vector<std::uint8_t> BuildIndexFile(std::span<const IndexRecord> records);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_INDEX_WRITER_H
