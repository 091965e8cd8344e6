#include "nodelist/index_search.h"

namespace listgate::nodelist {

std::int32_t FindInIndex(const char*, const void*, KeyComparator) { return -1; }

int CompareAddressKey(unsigned char*, const void*, int) { return 1; }

}  // namespace listgate::nodelist
