// Reading one system back from NODEX.DAT and NODEX.DTP, for `listgate lookup`.
#ifndef LISTGATE_NODELIST_V7_RECORD_READER_H
#define LISTGATE_NODELIST_V7_RECORD_READER_H

#include <cstdint>
#include <optional>
#include <string>

#include "host/records.h"

namespace listgate::nodelist {

struct DatRecord {
  NodeAddress address{};  // the point from the hub field when the point flag is set
  std::uint16_t hub = 0;
  std::uint16_t flags = 0;
  std::uint32_t baud = 0;
  std::string phone, name, sysop, city;  // as the packed text holds them: upper case
  std::optional<std::uint32_t> dtpOffset;  // V7+: the hex digits behind the names
};

// The record at `offset`, or nullopt with `error` set ("NODEX.dat: ...").
std::optional<DatRecord> ReadDatRecord(const std::string& datPath, std::uint32_t offset, std::string& error);

// The raw nodelist line of the DTP entry at `offset`, or nullopt with `error`.
std::optional<std::string> ReadDtpLine(const std::string& dtpPath, std::uint32_t offset, bool isPoint,
                                       std::string& error);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_V7_RECORD_READER_H
