// One line of a raw nodelist or pointlist, split into its fields (keyword,
// number, name, location, sysop, phone, speed, then the flags; a Boss line
// has only the keyword and an address). The parser knows nothing of the
// lines around it: which node a line stands for is the list reader's business.
#ifndef LISTGATE_COMPILER_NODELIST_LINE_H
#define LISTGATE_COMPILER_NODELIST_LINE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "moduleapi/records.h"

namespace listgate::compiler {

inline constexpr std::size_t kMaxLineLength = 1024;
inline constexpr std::size_t kMaxFieldLength = 255;

enum class LineKind { kBlank, kComment, kData, kBad };

// The first field. kNode is the empty keyword; kUnknown a keyword we do not
// know, which readers tolerate: it is read as a plain node.
enum class Keyword { kNode, kZone, kRegion, kHost, kHub, kPvt, kHold, kDown, kPoint, kBoss, kUnknown };

struct NodelistLine {
  LineKind kind = LineKind::kBlank;
  std::string error;  // kBad: why the line cannot be read
  // Set for kBad lines too: the first field as written, whatever is wrong
  // behind it.
  Keyword keyword = Keyword::kNode;
  std::string_view keywordText;
  std::uint16_t number = 0;  // every keyword but Boss
  // Boss only: the boss node; hasZone is false for "Boss,net/node".
  NodeAddress boss{};
  bool bossHasZone = false;
  // Fields as written (underscores kept), views into the parsed line.
  std::string_view name, location, sysop, phone;
  std::uint32_t speed = 0;      // 0 when the field is not a number
  std::string_view flags;       // everything behind the speed field
  std::string_view text;        // the whole line without its line end
};

// Parses one line; `line` may still carry its CR. The views in the result
// point into `line`.
NodelistLine ParseNodelistLine(std::string_view line);

// Parses "zone:net/node[.point]" or, without zone, "net/node[.point]".
bool ParseAddressText(std::string_view text, NodeAddress& address, bool& hasZone);

// True when the comma-separated flags hold `flag` as a whole flag (case
// ignored), e.g. HasFlag("XA,CM,IBN", "CM").
bool HasFlag(std::string_view flags, std::string_view flag);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_NODELIST_LINE_H
