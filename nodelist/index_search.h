// Lookup of one key in one Version 7 nodelist index file (NODEX.NDX).
//
// Every call is complete in itself: it opens the file, reads the control block
// and the blocks on the path from the root down, and closes the file again.
// Nothing is cached, so each search sees the file as it is at that moment.
#ifndef LISTGATE_NODELIST_INDEX_SEARCH_H
#define LISTGATE_NODELIST_INDEX_SEARCH_H

#include <cstdint>

namespace listgate::nodelist {

// Called with a copy of an entry's key (its bytes, then a NUL) and the target.
// Negative: the key sorts below the target; 0: equal; positive: above. It may
// change the copy; the file is not affected.
using KeyComparator = int (*)(unsigned char* keyCopy, const void* target, int keyLength);

// The value stored with the first key on the search path that equals the
// target, or -1 when there is none or the file cannot be searched (missing,
// unreadable, damaged). A stored -1 cannot be told from "not found".
std::int32_t FindInIndex(const char* path, const void* target, KeyComparator comparator);

// The comparator for node-address keys: zone, net, node and point as unsigned
// 16-bit numbers; a 6-byte key is a node and compares as point 0. The target is
// a NodeAddress.
int CompareAddressKey(unsigned char* keyCopy, const void* target, int keyLength);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_INDEX_SEARCH_H
