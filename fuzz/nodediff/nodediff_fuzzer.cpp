// Fuzz target for applying a nodediff to last week's list. An input is a
// first line, then last week's list after it, then, after the first NUL, the
// diff's commands:
//
//   <first line> LF <rest of the old list> NUL <rest of the diff>
//
// The old list and the diff both start with the first line, so that most
// inputs get past the check that the diff belongs to the list and reach the
// commands (an input without a NUL has an empty diff after that line).
//
// Whatever the bytes: the diff is applied or refused with a reason; an
// applied list has CR LF after every line and one ^Z, at its end, and holds
// no more lines than the diff copies and adds; and a diff that copies every
// line of the list gives the list back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/nodediff.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// The lines of `text` before its ^Z, as the diff counts them.
std::size_t LinesOf(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::size_t lines = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    ++lines;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

// The list as an applied diff writes it: every line ended by CR LF, one ^Z.
std::string Normalised(std::string_view text) {
  text = text.substr(0, text.find('\x1a'));
  std::string out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line);
    out.append("\r\n");
  }
  out.push_back('\x1a');
  return out;
}

void CheckApplied(const listgate::update::DiffResult& result, std::size_t mostLines) {
  Require(!result.list.empty() && result.list.back() == '\x1a');
  Require(result.list.find('\x1a') == result.list.size() - 1);
  const std::string_view lines(result.list.data(), result.list.size() - 1);
  std::size_t count = 0;
  for (std::size_t at = 0; at < lines.size(); ++count) {
    const std::size_t end = lines.find("\r\n", at);
    Require(end != std::string_view::npos);
    at = end + 2;
  }
  Require(count <= mostLines);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t firstEnd = input.find('\n');
  const std::string_view first = input.substr(0, firstEnd == std::string_view::npos ? input.size() : firstEnd + 1);
  const std::string_view rest = input.substr(first.size());
  const std::size_t nul = rest.find('\0');
  const std::string oldList = std::string(first) + std::string(rest.substr(0, nul));
  const std::string diff = std::string(first) + std::string(nul == std::string_view::npos ? "" : rest.substr(nul + 1));

  const listgate::update::DiffResult result = listgate::update::ApplyNodediff(oldList, diff);
  if (result.applied) {
    // Each line of the result is a line of the old list or of the diff.
    CheckApplied(result, LinesOf(oldList) + LinesOf(diff));
  } else {
    Require(!result.error.empty());
  }

  // Copying every line of the list gives it back, whatever the list holds
  // (a first line cut by ^Z or by the end of the input has nothing after it).
  const std::size_t lines = LinesOf(oldList);
  if (first.ends_with('\n') && first.find('\x1a') == std::string_view::npos && lines <= 9999999) {
    const std::string copyAll = std::string(first) + "C" + std::to_string(lines) + "\r\n";
    const listgate::update::DiffResult copied = listgate::update::ApplyNodediff(oldList, copyAll);
    Require(copied.applied && copied.list == Normalised(oldList));
  }
  return 0;
}
