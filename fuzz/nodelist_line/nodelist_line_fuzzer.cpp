// Fuzzes the nodelist line parser and the list reader around it: any bytes
// as one line, then as a whole nodelist and a whole pointlist. Every listed
// system's views must lie inside the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/list_reader.h"
#include "compiler/nodelist_line.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool Inside(std::string_view part, std::string_view whole) {
  return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  using namespace listgate::compiler;

  const NodelistLine line = ParseNodelistLine(input);
  if (line.kind == LineKind::kData) {
    Require(line.text.size() <= kMaxLineLength);
    for (const std::string_view field : {line.name, line.location, line.sysop, line.phone}) {
      Require(field.size() <= kMaxFieldLength && Inside(field, input));
    }
  }

  for (const ListKind kind : {ListKind::kNodelist, ListKind::kPointlist}) {
    BigVector<ListedSystem> systems;
    ReadOptions options;
    options.defaultZone = 2;
    const ReadSummary summary = ReadList("FUZZ", input, kind, options, 0, systems, [](const std::string& warning) {
      Require(warning.rfind("FUZZ:", 0) == 0);
    });
    Require(summary.skippedLines <= summary.lines);
    for (const ListedSystem& s : systems) {
      Require(Inside(s.text(), input) && s.text().size() <= kMaxLineLength);
      Require(Inside(s.name(), s.text()) && Inside(s.sysop(), s.text()) && Inside(s.phone(), s.text()));
      Require(s.address.zone != 0);
      Require(kind == ListKind::kNodelist || (s.flags & kFlagPoint) != 0);
    }
  }
  return 0;
}
