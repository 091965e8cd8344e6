// Generates a raw nodelist and its pointlist (in Boss and in Point/4D form)
// of a chosen size, for the round-trip tests and for timing the compiler.
#ifndef LISTGATE_TESTS_COMPILER_NODELIST_GENERATOR_H
#define LISTGATE_TESTS_COMPILER_NODELIST_GENERATOR_H

#include <cstddef>
#include <string>
#include <vector>

#include "moduleapi/records.h"

namespace listgate::testing {

struct GeneratedLists {
  std::string nodelist;      // with a correct header CRC, CR LF lines, ^Z at the end
  std::string bossPoints;    // Boss,z:n/f then ,p,... lines
  std::string pointPoints;   // Zone/Host/node lines, each followed by Point,p,... lines
  std::vector<NodeAddress> nodes;   // every node-level address, in list order
  std::vector<NodeAddress> points;  // every point, grouped by boss
  std::vector<std::string> nodeLines, pointLines;  // the raw lines, parallel to the above
};

// `nodes` node-level entries (zones, regions, hosts, hubs and nodes) and
// `points` points spread over the plain nodes and hubs.
GeneratedLists GenerateLists(std::size_t nodes, std::size_t points);

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_COMPILER_NODELIST_GENERATOR_H
