// Writes a generated nodelist and pointlist for timing the compiler:
//   make_test_nodelist DIR [NODES [POINTS]]
// gives DIR/NODELIST.184, DIR/POINTS.BOS (Boss form), DIR/POINTS.4D (Point
// form, for compilers that read only that).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/compiler/nodelist_generator.h"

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
  if (!write("NODELIST.184", lists.nodelist) || !write("POINTS.BOS", lists.bossPoints) ||
      !write("POINTS.4D", lists.pointPoints)) {
    std::fprintf(stderr, "make_test_nodelist: cannot write into %s\n", dir.c_str());
    return 1;
  }
  std::printf("%zu nodes, %zu points\n", lists.nodes.size(), lists.points.size());
  return 0;
}
