// Reading one system back from NODEX.DAT and NODEX.DTP, for `listgate lookup`.
#ifndef LISTGATE_NODELIST_V7_RECORD_READER_H
#define LISTGATE_NODELIST_V7_RECORD_READER_H

#include <cstdint>
#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "moduleapi/records.h"

namespace listgate::nodelist {

struct DatRecord {
  NodeAddress address{};  // the point from the hub field when the point flag is set
  std::uint16_t hub = 0;
  std::uint16_t flags = 0;
  std::uint32_t baud = 0;
  std::string phone, name, sysop, city;  // as the packed text holds them: upper case
  std::optional<std::uint32_t> dtpOffset;  // V7+: the hex digits behind the names
};

// The record whose bytes start `bytes` (the file from the record's offset on,
// or at least the 22 + 3 * 255 bytes a record can take); nullopt and a reason
// when they hold none. Every length is checked against the bytes present.
std::optional<DatRecord> DecodeDatRecord(std::span<const std::uint8_t> bytes, std::string& reason);

// The bytes of a DTP entry before its line: taken from the file's header
// (its first 5 bytes); nothing for a header that is not there.
std::optional<std::size_t> DtpFixedBytes(std::span<const std::uint8_t> header, bool isPoint);

// The raw line of a DTP entry whose length word starts `bytes`, cut at its NUL.
std::optional<std::string> DecodeDtpLine(std::span<const std::uint8_t> bytes, std::string& reason);

// The record at `offset`, or nullopt with `error` set ("NODEX.dat: ...").
std::optional<DatRecord> ReadDatRecord(const std::string& datPath, std::uint32_t offset, std::string& error);

// The raw nodelist line of the DTP entry at `offset`, or nullopt with `error`.
std::optional<std::string> ReadDtpLine(const std::string& dtpPath, std::uint32_t offset, bool isPoint,
                                       std::string& error);

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_V7_RECORD_READER_H
