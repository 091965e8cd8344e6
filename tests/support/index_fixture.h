// Index files for tests: a temporary folder and NODEX.NDX files written from
// lists of nodes and points through the index writer.
#ifndef LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H
#define LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H

#include <filesystem>
#include <string>
#include <vector>

#include "host/records.h"
#include "tests/support/temp_dir.h"

namespace listgate::testing {

// Writes an index listing the nodes (6-byte keys) and the points (8-byte keys),
// in any order, and answers its path. Values count up from 0.
std::string WriteIndex(const std::filesystem::path& file, const std::vector<NodeAddress>& nodes,
                       const std::vector<NodeAddress>& points = {});

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H
