/*
 * Reads one system's record from the DAT file and its raw line from the DTP file. Each read
 * function fetches the largest size an entry can have, accepts fewer bytes at the end of the file,
 * and leaves it to a decoder working on memory alone to judge whether enough arrived. The decoders
 * give a bare reason, to which the read functions add path and offset. A decoded record's DTP
 * offset and point flag are what the line reader needs as arguments.
 */
#include "nodelist/v7_record_reader.h"

#include <cstring>
#include <vector>

#include "fidonet/little_endian.h"
#include "fidonet/numbers.h"
#include "nodelist/packed_text.h"
#include "nodelist/random_read_file.h"
#include "nodelist/v7_data_layout.h"

namespace listgate::nodelist {
namespace {

// Up to `size` bytes at `offset`; fewer at the end of the file.
bool ReadAt(const std::string& path, std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& bytes,
            std::string& error) {
  RandomReadFile file;
  int failure = file.Open(path);
  std::size_t done = 0;
  if (failure == 0) {
    bytes.assign(size, 0);
    failure = file.ReadAt(offset, bytes.data(), size, done);
  }
  if (failure != 0) {
    error = path + ": " + std::strerror(failure);
    return false;
  }
  // Cut to what was read, because the decoders take the vector's size as the number of bytes
  // present.
  bytes.resize(done);
  return true;
}

}  // namespace

// The layouts are in nodelist/v7_data_layout.h.
std::optional<DatRecord> DecodeDatRecord(std::span<const std::uint8_t> bytes, std::string& reason) {
  // Must come first: the length bytes read next lie within the fixed part.
  if (bytes.size() < dat::kFixedSize) {
    reason = "no record there (the file ends)";
    return std::nullopt;
  }
  const std::size_t phoneLength = bytes[dat::kPhoneLength], passwordLength = bytes[dat::kPasswordLength],
                    packedLength = bytes[dat::kPackedLength];
  if (dat::kFixedSize + phoneLength + passwordLength + packedLength > bytes.size()) {
    reason = "the record runs past the end of the file";
    return std::nullopt;
  }
  const auto word = [&](std::size_t offset) { return fidonet::LoadLe16(bytes.data() + offset); };
  DatRecord record;
  record.flags = word(dat::kFlags);
  record.address = {word(dat::kZone), word(dat::kNet), word(dat::kNode), 0};
  record.hub = word(dat::kHubOrPoint);
  // One field serves two purposes: with the point flag set it holds the point number, and `hub`
  // keeps the same value.
  if ((record.flags & dat::kFlagPoint) != 0) record.address.point = record.hub;
  // Widened before multiplying, as 255 * 300 = 76500 does not fit 16 bits.
  record.baud = std::uint32_t{bytes[dat::kBaudBy300]} * 300;
  const auto* phone = reinterpret_cast<const char*>(bytes.data() + dat::kFixedSize);
  record.phone.assign(phone, phoneLength);
  const std::string text = Unpack(bytes.data() + dat::kFixedSize + phoneLength + passwordLength, packedLength);
  std::size_t at = 0;
  // `at` advances by the stated length even past the end of the text. The clamp keeps substr from
  // throwing, and the part then comes out short or empty.
  const auto take = [&](std::size_t length) {
    const std::string part = text.substr(std::min(at, text.size()), length);
    at += length;
    return part;
  };
  record.name = take(bytes[dat::kNameLength]);
  record.sysop = take(bytes[dat::kSysopLength]);
  record.city = take(bytes[dat::kCityLength]);
  // With name lengths 10, 8 and 6 the digits take characters 24 to 31, so the text needs 11 words
  // (33 characters). When it is too short, or the digits do not parse, the offset stays unset and
  // the record is still returned.
  if (at + dat::kDtpOffsetDigits <= text.size()) {
    if (const auto dtpOffset = fidonet::ParseHex(text.substr(at, dat::kDtpOffsetDigits), 0xFFFFFFFFu)) {
      record.dtpOffset = static_cast<std::uint32_t>(*dtpOffset);
    }
  }
  return record;
}

std::optional<std::size_t> DtpFixedBytes(std::span<const std::uint8_t> header, bool isPoint) {
  if (header.size() < dtp::kHeaderSize) return std::nullopt;
  // Sizes come from the file's own header, not the constants: with 18 and 6, the length word is 24
  // bytes into a node's entry and 18 into a point's.
  return std::size_t{header[dtp::kAllFixSizeAt]} + (isPoint ? 0 : std::size_t{header[dtp::kAddFixSizeAt]});
}

std::optional<std::string> DecodeDtpLine(std::span<const std::uint8_t> bytes, std::string& reason) {
  // The first test guards both the subtraction, which is unsigned, and the load of the length
  // word.
  if (bytes.size() < 2 || bytes.size() - 2 < std::size_t{fidonet::LoadLe16(bytes.data())}) {
    reason = "the entry runs past the end of the file";
    return std::nullopt;
  }
  const std::size_t length = fidonet::LoadLe16(bytes.data());
  std::string line(reinterpret_cast<const char*>(bytes.data() + 2), length);
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  return line;
}

std::optional<DatRecord> ReadDatRecord(const std::string& datPath, std::uint32_t offset, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (!ReadAt(datPath, offset, dat::kFixedSize + 3 * 255, bytes, error)) return std::nullopt;
  std::string reason;
  std::optional<DatRecord> record = DecodeDatRecord(bytes, reason);
  if (!record) error = datPath + ": offset " + std::to_string(offset) + ": " + reason;
  return record;
}

std::optional<std::string> ReadDtpLine(const std::string& dtpPath, std::uint32_t offset, bool isPoint,
                                       std::string& error) {
  std::vector<std::uint8_t> header;
  if (!ReadAt(dtpPath, 0, dtp::kHeaderSize, header, error)) return std::nullopt;
  const std::optional<std::size_t> skip = DtpFixedBytes(header, isPoint);
  if (!skip) {
    error = dtpPath + ": no V7+ header";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  // Room for the length word and the longest line it can state. The sum is 64-bit, so an offset
  // near 4 GiB does not wrap.
  if (!ReadAt(dtpPath, std::uint64_t{offset} + *skip, 2 + 0xFFFF, bytes, error)) return std::nullopt;
  std::string reason;
  std::optional<std::string> line = DecodeDtpLine(bytes, reason);
  if (!line) error = dtpPath + ": offset " + std::to_string(offset) + ": " + reason;
  return line;
}

}  // namespace listgate::nodelist
