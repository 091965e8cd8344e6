// Writes the seed corpus of the index fuzz target into a folder: small indexes
// of one, two and three levels built by the index writer, each behind a target
// that is listed or not. Run by hand when the seeds need renewing:
//   index_fuzz_seeds fuzz/corpus/index
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fidonet/little_endian.h"
#include "nodelist/index_writer.h"

namespace {

using listgate::NodeAddress;
using listgate::nodelist::BuildIndexFile;
using listgate::nodelist::IndexRecord;

std::vector<IndexRecord> Nodes(int count, bool withPoints) {
  std::vector<IndexRecord> records;
  for (int i = 0; static_cast<int>(records.size()) < count; ++i) {
    const NodeAddress node{2, static_cast<std::uint16_t>(240 + i / 30), static_cast<std::uint16_t>(1 + 2 * (i % 30)), 0};
    records.push_back({node, false, static_cast<std::int32_t>(records.size()) * 48});
    if (withPoints && i % 5 == 0 && static_cast<int>(records.size()) < count) {
      records.push_back({{node.zone, node.net, node.node, 1}, true, static_cast<std::int32_t>(records.size()) * 48});
    }
  }
  return records;
}

void Write(const std::string& folder, const char* name, NodeAddress target, const std::vector<IndexRecord>& records) {
  std::vector<std::uint8_t> bytes(8);
  listgate::fidonet::StoreLe16(bytes.data(), target.zone);
  listgate::fidonet::StoreLe16(bytes.data() + 2, target.net);
  listgate::fidonet::StoreLe16(bytes.data() + 4, target.node);
  listgate::fidonet::StoreLe16(bytes.data() + 6, target.point);
  const std::vector<std::uint8_t> index = BuildIndexFile(records);
  bytes.insert(bytes.end(), index.begin(), index.end());
  std::ofstream(folder + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  Write(folder, "empty-index", {2, 240, 1, 0}, {});
  Write(folder, "one-level-listed", {2, 240, 7, 0}, Nodes(20, false));
  Write(folder, "one-level-point", {2, 240, 1, 1}, Nodes(20, true));
  Write(folder, "two-levels-in-branch", {2, 241, 11, 0}, Nodes(40, false));
  Write(folder, "two-levels-unlisted", {2, 241, 12, 0}, Nodes(80, true));
  Write(folder, "three-levels-listed", {2, 260, 31, 0}, Nodes(1000, false));
  return 0;
}
