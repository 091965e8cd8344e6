// A full structural check of what a run leaves on the disk, read straight
// from the bytes (not through the code under test): the logs beside an area
// (journal, record) and a JAM base's four files. Each answers the faults it
// finds, one line each; none: whole.
#ifndef LISTGATE_TESTS_SUPPORT_AREA_STRUCTURE_H
#define LISTGATE_TESTS_SUPPORT_AREA_STRUCTURE_H

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/append_log.h"
#include "jam/jam_layout.h"
#include "jam/jam_records.h"
#include "tests/support/temp_dir.h"

namespace listgate::testing {

// A log (journal or record) holds whole entries only, if it is there.
inline std::vector<std::string> LogFaults(const std::string& path) {
  if (!std::filesystem::exists(path)) return {};
  const auto raw = ReadBytes(path);
  const std::string bytes(raw.begin(), raw.end());
  std::vector<std::string> entries;
  const std::size_t whole = files::AppendLog::Decode(bytes, entries);
  if (whole == bytes.size()) return {};
  return {path + ": whole entries end at byte " + std::to_string(whole) + " of " + std::to_string(bytes.size())};
}

// A JAM base: the base header whole; every header of .jhr whole, and pointed
// at by its own index record or marked Deleted; every index record pointing
// at the start of a whole header of its number; no torn index record; every
// live message's text inside .jdt; ActiveMsgs the count of live messages.
inline std::vector<std::string> JamStructureFaults(const std::string& base) {
  using namespace jam;
  std::vector<std::string> faults;
  const auto jhr = ReadBytes(base + ".jhr");
  const auto jdx = ReadBytes(base + ".jdx");
  const auto jdt = ReadBytes(base + ".jdt");
  BaseHeader header;
  std::string reason;
  if (!DecodeBaseHeader(jhr, header, reason)) return {"base header: " + reason};
  if (jdx.size() % kIndexRecordSize != 0) faults.push_back(".jdx: a torn record at its end");
  std::map<std::uint64_t, std::uint32_t> pointedAt;  // header offset -> number of the slot
  for (std::size_t at = 0; at + kIndexRecordSize <= jdx.size(); at += kIndexRecordSize) {
    const IndexRecord record = DecodeIndexRecord(std::span<const std::uint8_t, kIndexRecordSize>(jdx.data() + at, 8));
    if (!record.hasHeader()) continue;
    const auto number = static_cast<std::uint32_t>(header.baseMsgNum + at / kIndexRecordSize);
    if (!pointedAt.emplace(record.hdrOffset, number).second) {
      faults.push_back(".jdx: two records point at header " + std::to_string(record.hdrOffset));
    }
  }
  std::map<std::uint64_t, bool> headers;  // offset -> live
  std::uint64_t at = kBaseHeaderSize;
  while (at < jhr.size()) {
    FixedHeader fixed;
    std::uint32_t subfieldLen = 0;
    const std::string where = ".jhr header at " + std::to_string(at) + ": ";
    if (jhr.size() - at < kFixedHeaderSize ||
        !DecodeFixedHeader(std::span(jhr.data() + at, kFixedHeaderSize), fixed, subfieldLen, reason) ||
        subfieldLen > jhr.size() - at - kFixedHeaderSize) {
      faults.push_back(where + "torn");
      break;
    }
    std::vector<Subfield> subfields;
    if (!DecodeSubfields(std::span(jhr.data() + at + kFixedHeaderSize, subfieldLen), subfields, reason)) {
      faults.push_back(where + reason);
    }
    const auto pointer = pointedAt.find(at);
    if (pointer == pointedAt.end()) {
      if (!fixed.deleted()) faults.push_back(where + "no index record points at it, and it is not Deleted");
    } else if (pointer->second != fixed.messageNumber) {
      faults.push_back(where + "message " + std::to_string(fixed.messageNumber) + " in slot " +
                       std::to_string(pointer->second));
    }
    if (!fixed.deleted() && std::uint64_t{fixed.txtOffset} + fixed.txtLen > jdt.size()) {
      faults.push_back(where + "its text runs past .jdt");
    }
    headers[at] = !fixed.deleted();
    at += kFixedHeaderSize + subfieldLen;
  }
  std::uint32_t active = 0;
  for (const auto& [offset, number] : pointedAt) {
    const auto found = headers.find(offset);
    if (found == headers.end()) {
      faults.push_back(".jdx: message " + std::to_string(number) + " points at no header start (" +
                       std::to_string(offset) + ")");
    } else if (found->second) {
      ++active;
    }
  }
  if (active != header.activeMsgs) {
    faults.push_back("base header: ActiveMsgs " + std::to_string(header.activeMsgs) + ", live messages " +
                     std::to_string(active));
  }
  return faults;
}

// Every fault, one per line, for a test's message.
inline std::string Lines(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += fault + "\n";
  return text;
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_AREA_STRUCTURE_H
