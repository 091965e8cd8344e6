/*
 * Builds a nodelist in memory and derives two pointlists from it, by plain arithmetic, so the same
 * sizes give the same text. GenerateLists first walks zones, regions, nets and nodes, adding
 * entries through one lambda that keeps the text, the addresses and the raw lines in step and
 * notes which entries may own points. Only then can it share the points among those bosses and
 * write both forms side by side.
 */
#include "tests/compiler/nodelist_generator.h"

#include <cstdint>

#include "compiler/crc16.h"

namespace listgate::testing {
namespace {

constexpr std::size_t kNodesPerNet = 60;
constexpr std::size_t kNetsPerRegion = 12;
constexpr std::size_t kRegionsPerZone = 14;

std::string Number(std::size_t n) { return std::to_string(n); }

// Gives fields 2 to 7 of a line; the caller puts the keyword and a comma in front. Body(3, "Node")
// starts 3,Node_System_3743, as 3 * 7919 % 10007 is 3743.
std::string Body(std::size_t n, const char* kind) {
  return Number(n) + "," + kind + "_System_" + Number(n * 7919 % 10007) + ",Some_City_" + Number(n % 97) +
         ",Sysop_Name_" + Number(n * 31 % 5003) + ",49-" + Number(100 + n % 900) + "-" + Number(1000000 + n) +
         ",33600";
}

}  // namespace

GeneratedLists GenerateLists(std::size_t nodes, std::size_t points) {
  GeneratedLists lists;
  std::string body;
  std::vector<std::size_t> bosses;  // indexes into lists.nodes of plain nodes and hubs
  // The boss index is taken before the address goes in, so it is that of the new entry; line is
  // moved away last, once body has its copy.
  const auto add = [&](NodeAddress address, std::string line, bool boss) {
    if (boss) bosses.push_back(lists.nodes.size());
    lists.nodes.push_back(address);
    body += line;
    body += "\r\n";
    lists.nodeLines.push_back(std::move(line));
  };
  std::size_t serial = 0;
  // The size is tested before each entry is added, so the list stops at exactly `nodes`, even in
  // mid-net.
  for (std::uint16_t zone = 1; lists.nodes.size() < nodes; ++zone) {
    add({zone, zone, 0, 0}, "Zone," + Body(zone, "Zone") + ",CM,XA", false);
    body += ";S A comment line inside the zone\r\n";
    for (std::size_t r = 1; r <= kRegionsPerZone && lists.nodes.size() < nodes; ++r) {
      const auto region = static_cast<std::uint16_t>(zone * 100 + r * 5);
      add({zone, region, 0, 0}, "Region," + Body(region, "Region") + ",XA", false);
      for (std::size_t k = 1; k <= kNetsPerRegion && lists.nodes.size() < nodes; ++k) {
        // Region numbers in steps of 5 keep the nets apart: region 105 holds nets 1051 to 1062,
        // region 110 starts at 1101.
        const auto net = static_cast<std::uint16_t>(region * 10 + k);
        add({zone, net, 0, 0}, "Host," + Body(net, "Host") + ",CM,XA,IBN", false);
        for (std::size_t n = 1; n <= kNodesPerNet && lists.nodes.size() < nodes; ++n) {
          const auto node = static_cast<std::uint16_t>(n * 3);
          ++serial;
          // Hub wins over the serial-based keywords: nodes 3, 63 and 123 of a net are hubs.
          const char* keyword = n % 20 == 1 ? "Hub" : serial % 97 == 0 ? "Pvt" : serial % 89 == 0 ? "Hold" :
                                serial % 83 == 0 ? "Down" : "";
          add({zone, net, node, 0}, std::string(keyword) + "," + Body(node, "Node") + ",CM,XA,V34,IBN,ITN,U,ENC", true);
        }
      }
    }
  }
  const std::string crc = Number(compiler::Crc16Xmodem(body));
  lists.nodelist = ";A FidoNet Nodelist for Friday, July 3, 2026 -- Day number 184 : " + crc + "\r\n" + body + "\x1a";

  lists.bossPoints = ";A Pointlist, Boss format\r\n";
  lists.pointPoints = ";A Pointlist, Point format\r\n";
  std::uint16_t lastZone = 0, lastNet = 0;
  for (std::size_t b = 0; b < bosses.size() && points > 0; ++b) {
    // Twelve points over five bosses give 3, 3, 2, 2, 2. Without bosses the loop never runs, so
    // nothing is divided by zero.
    const std::size_t count = points / bosses.size() + (b < points % bosses.size() ? 1 : 0);
    if (count == 0) continue;
    const NodeAddress boss = lists.nodes[bosses[b]];
    lists.bossPoints += "Boss," + Number(boss.zone) + ":" + Number(boss.net) + "/" + Number(boss.node) + "\r\n";
    if (boss.zone != lastZone) lists.pointPoints += "Zone," + Body(boss.zone, "Zone") + "\r\n";
    if (boss.zone != lastZone || boss.net != lastNet) lists.pointPoints += "Host," + Body(boss.net, "Host") + "\r\n";
    lastZone = boss.zone;
    lastNet = boss.net;
    lists.pointPoints += lists.nodeLines[bosses[b]] + "\r\n";
    for (std::size_t p = 1; p <= count; ++p) {
      const std::string rest = Body(p, "Point") + ",XA";
      const std::string keyword = p % 10 == 0 ? "Pvt" : "";
      lists.bossPoints += keyword + "," + rest + "\r\n";
      // Point takes the keyword field here, so a Pvt shows only in the Boss form and in
      // pointLines.
      lists.pointPoints += "Point," + rest + "\r\n";
      lists.points.push_back({boss.zone, boss.net, boss.node, static_cast<std::uint16_t>(p)});
      lists.pointLines.push_back(keyword + "," + rest);
    }
  }
  lists.bossPoints += "\x1a";
  lists.pointPoints += "\x1a";
  return lists;
}

}  // namespace listgate::testing
