/*
 * Rebuilds a list by walking two line cursors side by side, one over the old list and one over the
 * diff. The diff's commands drive the loop: copied and dropped lines advance the old cursor, while
 * added lines are taken from the diff cursor itself, so it lands on the next command. The result
 * is marked applied only once the old list is used up, and a refusal returns a new result, so a
 * half-built list never gets out.
 */
#include "update/nodediff.h"

#include <cstdint>
#include <optional>

#include "fidonet/nodelist_header.h"

namespace listgate::update {
namespace {

std::string_view BeforeEof(std::string_view text) {
  const std::size_t eof = text.find('\x1a');
  return eof == std::string_view::npos ? text : text.substr(0, eof);
}

// Lines one by one, their line ends (CR LF or LF) taken off.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(BeforeEof(text)) {}
  bool Next(std::string_view& line) {
    if (text_.empty()) return false;
    const std::size_t end = text_.find('\n');
    line = text_.substr(0, end);
    // A last line without LF empties the view; npos + 1 would wrap to 0, and the same line would
    // come back forever.
    text_.remove_prefix(end == std::string_view::npos ? text_.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }
  bool done() const { return text_.empty(); }

 private:
  std::string_view text_;
  std::size_t number_ = 0;
};

// "C12", "C 12": the letter and the count; nothing for any other line.
std::optional<std::pair<char, std::uint32_t>> ReadCommand(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  if (line.size() < 2) return std::nullopt;
  const char letter = static_cast<char>(line[0] & ~0x20);  // upper case
  if (letter != 'A' && letter != 'C' && letter != 'D') return std::nullopt;
  std::size_t at = 1;
  while (at < line.size() && line[at] == ' ') ++at;
  // At most seven characters are left for the count, so it stays at or below 9999999 and cannot
  // overflow 32 bits.
  if (at == line.size() || line.size() - at > 7) return std::nullopt;
  std::uint32_t count = 0;
  for (; at < line.size(); ++at) {
    if (line[at] < '0' || line[at] > '9') return std::nullopt;
    count = count * 10 + static_cast<std::uint32_t>(line[at] - '0');
  }
  return std::make_pair(letter, count);
}

DiffResult Refused(std::string error) {
  DiffResult result;
  result.error = std::move(error);
  return result;
}

}  // namespace

DiffResult ApplyNodediff(std::string_view oldList, std::string_view diff) {
  if (fidonet::FirstLine(diff) != fidonet::FirstLine(oldList)) {
    return Refused("its first line is not the list's first line (it applies to another list)");
  }
  DiffResult result;
  result.list.reserve(BeforeEof(oldList).size() + diff.size());
  Lines old(oldList), commands(diff);
  std::string_view line;
  // Only the diff's cursor moves; the old list still stands at its first line, which the commands
  // must consume.
  commands.Next(line);  // the old list's first line, compared above
  while (commands.Next(line)) {
    if (line.empty() && commands.done()) break;  // a last line end before the ^Z
    const auto command = ReadCommand(line);
    const std::string where = "line " + std::to_string(commands.number()) + ": ";
    if (!command) return Refused(where + "not a command (An, Cn or Dn): '" + std::string(line.substr(0, 40)) + "'");
    // Old lines H, x, y with commands D1, A1, K, C2: D1 drops H, A1 takes K from the diff, C2
    // copies x and y, giving K, x, y.
    for (std::uint32_t i = 0; i < command->second; ++i) {
      if (command->first == 'A') {
        if (!commands.Next(line)) return Refused(where + "the diff ends before its added lines do");
      } else if (!old.Next(line)) {
        return Refused(where + "runs past the end of the list");
      }
      if (command->first != 'D') {
        result.list.append(line);
        result.list.append("\r\n");
      }
    }
  }
  // One empty line left at the very end is tolerated. Next must run before the second done(),
  // which then tells whether that line was the last.
  if (!old.done() && old.Next(line) && !(line.empty() && old.done())) {
    return Refused("the diff ends before the list does (at its line " + std::to_string(old.number()) + ")");
  }
  result.list.push_back('\x1a');
  result.applied = true;
  return result;
}

}  // namespace listgate::update
