// Lookup of one key in one Version 7 nodelist index file (NODEX.NDX).
//
// Every call is complete in itself: it opens the file, reads the control block
// and the blocks on the path from the root down, and closes the file again.
// Nothing is cached, so each search sees the file as it is at that moment.
#ifndef LISTGATE_NODELIST_INDEX_SEARCH_H
#define LISTGATE_NODELIST_INDEX_SEARCH_H

#include <cstdint>

namespace listgate::nodelist {

class IndexFile;

// The deepest tree searched: the root and the nodes below it, leaves included.
// Real indexes have a handful of levels; a walk that goes deeper is caught in a
// loop of a damaged file (a child leading back, a blockSize of 0) and fails.
inline constexpr int kMaxIndexLevels = 32;

// Called with a copy of an entry's key (its bytes, then a NUL) and the target.
// Negative: the key sorts below the target; 0: equal; positive: above. It may
// change the copy; the file is not affected.
using KeyComparator = int (*)(unsigned char* keyCopy, const void* target, int keyLength);

// The value stored with the first key on the search path that equals the
// target, or -1 when there is none or the file cannot be searched (missing,
// unreadable, damaged). A stored -1 cannot be told from "not found"; a tool
// that must tell a file it cannot search from an unlisted address asks
// ProbeIndexFile (nodelist/index_probe.h) first.
// The file is opened read-only and close-on-exec, without locking, and closed
// exactly once before the call returns; the walk takes no heap memory.
std::int32_t FindInIndex(const char* path, const void* target, KeyComparator comparator);

// The same walk over an index that is already open, one block per level from
// the root down, each through ReadIndexBlock. A damaged file cannot make it
// read outside its block or walk for ever: a node whose entries or keys do not
// fit the 512 bytes read, an offset above 2^31 - 1, or a descent deeper than
// kMaxIndexLevels answers -1. A negative entry count in a branch node compares
// nothing and descends to firstChild, as a count of none would.
std::int32_t SearchIndex(IndexFile& file, const void* target, KeyComparator comparator);

// The comparator for node-address keys: zone, net, node and point as unsigned
// 16-bit numbers, so that an index orders like the nodelist. A 6-byte key is
// a node and compares as point 0; a shorter key counts its missing bytes as 0.
// The target is a NodeAddress; nothing is written.
int CompareAddressKey(unsigned char* keyCopy, const void* target, int keyLength);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_INDEX_SEARCH_H
