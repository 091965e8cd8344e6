// Index files for tests: a temporary folder and NODEX.NDX files written from
// lists of nodes and points through the index writer.
#ifndef LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H
#define LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H

#include <filesystem>
#include <string>
#include <vector>

#include "host/records.h"

namespace listgate::testing {

// A fresh folder under the system's temporary folder, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Writes an index listing the nodes (6-byte keys) and the points (8-byte keys),
// in any order, and answers its path. Values count up from 0.
std::string WriteIndex(const std::filesystem::path& file, const std::vector<NodeAddress>& nodes,
                       const std::vector<NodeAddress>& points = {});

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_INDEX_FIXTURE_H
