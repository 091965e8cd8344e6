#include "tests/support/index_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <tuple>

#include "nodelist/index_writer.h"

namespace listgate::testing {

std::string WriteIndex(const std::filesystem::path& file, const std::vector<NodeAddress>& nodes,
                       const std::vector<NodeAddress>& points) {
  std::vector<nodelist::IndexRecord> records;
  for (const NodeAddress& node : nodes) records.push_back({NodeAddress{node.zone, node.net, node.node, 0}, false, 0});
  for (const NodeAddress& point : points) records.push_back({point, true, 0});
  const auto key = [](const nodelist::IndexRecord& r) {
    return std::make_tuple(r.address.zone, r.address.net, r.address.node, r.pointKey ? r.address.point : 0);
  };
  std::sort(records.begin(), records.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  for (std::size_t i = 0; i < records.size(); ++i) records[i].value = static_cast<std::int32_t>(i);
  const std::vector<std::uint8_t> bytes = nodelist::BuildIndexFile(records);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
  return file.string();
}

}  // namespace listgate::testing
