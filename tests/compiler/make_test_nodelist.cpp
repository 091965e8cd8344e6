// Writes a generated nodelist and pointlist for timing the compiler:
//   make_test_nodelist DIR [NODES [POINTS]]
// gives DIR/NODELIST.184, DIR/POINTS.BOS (Boss form), DIR/POINTS.4D (Point
// form, for compilers that read only that), and for timing the weekly update
// DIR/NODELIST.177 (the week before, with every 400th line different) and
// DIR/NODEDIFF.184, the nodediff that turns it into NODELIST.184.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/crc16.h"
#include "tests/compiler/nodelist_generator.h"

namespace {

// The list's lines behind its first line, without line ends.
std::vector<std::string> BodyLines(const std::string& list) {
  std::vector<std::string> lines;
  std::size_t at = list.find("\r\n") + 2;
  for (std::size_t end; (end = list.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(list.substr(at, end - at));
  }
  return lines;
}

struct Week {
  std::string oldList, diff;
};

// The week before `list`: every 400th line reads differently; and the diff
// that brings it up to `list`, copying the lines between.
Week WeekBefore(const std::string& list) {
  const std::vector<std::string> lines = BodyLines(list);
  std::string body, commands;
  std::size_t copy = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 400 != 399 || lines[i].empty() || lines[i][0] != ',') {
      body += lines[i] + "\r\n";
      ++copy;
      continue;
    }
    body += lines[i] + ",XX\r\n";  // a flag the node dropped since
    if (copy > 0) commands += "C" + std::to_string(copy) + "\r\n";
    commands += "D1\r\nA1\r\n" + lines[i] + "\r\n";
    copy = 0;
  }
  if (copy > 0) commands += "C" + std::to_string(copy) + "\r\n";
  const std::string oldHeader = ";A FidoNet Nodelist for Friday, June 26, 2026 -- Day number 177 : " +
                                std::to_string(listgate::compiler::Crc16Xmodem(body));
  const std::string newHeader = list.substr(0, list.find("\r\n"));
  return {oldHeader + "\r\n" + body + "\x1a", oldHeader + "\r\nD1\r\nA1\r\n" + newHeader + "\r\n" + commands + "\x1a"};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_test_nodelist DIR [NODES [POINTS]]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::size_t nodes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 40000;
  const std::size_t points = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 100000;
  const listgate::testing::GeneratedLists lists = listgate::testing::GenerateLists(nodes, points);
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
  };
  const Week before = WeekBefore(lists.nodelist);
  if (!write("NODELIST.184", lists.nodelist) || !write("POINTS.BOS", lists.bossPoints) ||
      !write("POINTS.4D", lists.pointPoints) || !write("NODELIST.177", before.oldList) ||
      !write("NODEDIFF.184", before.diff)) {
    std::fprintf(stderr, "make_test_nodelist: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("%zu nodes, %zu points\n", lists.nodes.size(), lists.points.size());
  return 0;
}
