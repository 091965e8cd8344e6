// Reads one raw nodelist or pointlist (already in memory) into the systems it
// lists, following the Zone, Region, Host, Hub, Boss and Point lines.
#ifndef LISTGATE_COMPILER_LIST_READER_H
#define LISTGATE_COMPILER_LIST_READER_H

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/big_allocator.h"
#include "moduleapi/records.h"
#include "nodelist/v7_data_layout.h"

namespace listgate::compiler {

// Flags of a DAT record.
using nodelist::dat::kFlagCrashMail;
using nodelist::dat::kFlagHost;
using nodelist::dat::kFlagHub;
using nodelist::dat::kFlagPoint;
using nodelist::dat::kFlagRegion;
using nodelist::dat::kFlagZone;

// One system a list names. Its texts are views into the list's text, which
// the caller keeps alive as long as the system is used; the fields are kept as
// offsets into the line, so that a list of 100,000 systems stays small.
struct ListedSystem {
  NodeAddress address{};
  std::uint16_t hub = 0;     // the hub a node is under (its own number for a hub); 0 for points
  std::uint16_t region = 0;  // the region it is in, 0 when none
  std::uint16_t flags = 0;   // kFlag... bits
  std::uint16_t rawLength = 0;
  std::uint32_t speed = 0;
  const char* raw = nullptr;  // the line without its line end
  std::uint16_t nameAt = 0, locationAt = 0, sysopAt = 0, phoneAt = 0;  // offsets into the line
  std::uint8_t nameLength = 0, locationLength = 0, sysopLength = 0, phoneLength = 0;
  std::uint32_t source = 0;  // index of the list among the inputs
  std::uint32_t line = 0;    // line number in that list, from 1

  std::string_view text() const { return {raw, rawLength}; }
  // As written, underscores kept.
  std::string_view name() const { return {raw + nameAt, nameLength}; }
  std::string_view location() const { return {raw + locationAt, locationLength}; }
  std::string_view sysop() const { return {raw + sysopAt, sysopLength}; }
  std::string_view phone() const { return {raw + phoneAt, phoneLength}; }
};

enum class ListKind {
  kNodelist,   // every data line lists a system
  kPointlist,  // only points are listed; node lines give the boss (Point/4D form)
};

struct ReadOptions {
  std::uint16_t defaultZone = 0;  // for partial lists without a Zone line; 0: none
  bool listDown = true;           // false: Down systems are left out
};

// Receives "file:line: reason" texts.
using WarningSink = std::function<void(const std::string&)>;

// What the header CRC check found.
enum class CrcResult { kNoCrc, kMatch, kMismatch };

struct ReadSummary {
  CrcResult crc = CrcResult::kNoCrc;
  std::uint32_t lines = 0;
  std::uint32_t skippedLines = 0;  // data lines left out as unreadable or out of place
  // Of those, the lines left out because a line above them that says where
  // they belong (a Zone, Region, Host, Boss or node line) could not be read.
  std::uint32_t skippedBelowDamaged = 0;
  std::uint32_t downLeftOut = 0;
};

// Appends the systems of one list to `systems`. `content` is the whole file;
// reading stops at the first ^Z. Lines that cannot be read are reported to
// `warn` and skipped. When the line is one that says where the lines below
// it belong (a Zone, Host or Boss line, a node line above Point lines), they
// are skipped with it up to the next line of the same or a higher level, with
// one warning that counts them: they are never filed under the zone, net,
// boss or node before it. A damaged Region line skips only the region's own
// nodes (its nets follow, without a region); a damaged Hub line leaves its
// nodes in their net, without a hub.
ReadSummary ReadList(std::string_view fileName, std::string_view content, ListKind kind, const ReadOptions& options,
                     std::uint32_t source, BigVector<ListedSystem>& systems, const WarningSink& warn);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_LIST_READER_H
