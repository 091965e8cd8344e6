#include "compiler/v7_record_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "compiler/little_endian.h"
#include "compiler/list_reader.h"
#include "compiler/packed_text.h"

namespace listgate::compiler {
namespace {

// Up to `size` bytes at `offset`; fewer at the end of the file.
bool ReadAt(const std::string& path, std::uint64_t offset, std::size_t size, std::vector<std::uint8_t>& bytes,
            std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bytes.assign(size, 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  bytes.resize(done);
  return true;
}

bool ParseHex(const std::string& text, std::uint32_t& value) {
  value = 0;
  for (const char c : text) {
    const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return true;
}

}  // namespace

// Record layout, offsets from its start:
//   0 s16 zone | 2 s16 net | 4 s16 node | 6 s16 hub or point | 8 u16 cost
//  10 u16 fee | 12 u16 flags | 14 u8 modem | 15 u8 phone length
//  16 u8 password length | 17 u8 name length | 18 u8 sysop length
//  19 u8 city length | 20 u8 packed length | 21 u8 baud/300
//  22 phone, password, packed text (names, then 8 hex digits in V7+)
std::optional<DatRecord> ReadDatRecord(const std::string& datPath, std::uint32_t offset, std::string& error) {
  constexpr std::size_t kFixed = 22;
  std::vector<std::uint8_t> bytes;
  if (!ReadAt(datPath, offset, kFixed + 3 * 255, bytes, error)) return std::nullopt;
  if (bytes.size() < kFixed) {
    error = datPath + ": no record at offset " + std::to_string(offset) + " (the file ends)";
    return std::nullopt;
  }
  const std::size_t phoneLength = bytes[15], passwordLength = bytes[16], packedLength = bytes[20];
  if (kFixed + phoneLength + passwordLength + packedLength > bytes.size()) {
    error = datPath + ": the record at offset " + std::to_string(offset) + " runs past the end of the file";
    return std::nullopt;
  }
  DatRecord record;
  record.flags = Load16(bytes.data(), 12);
  record.address = {Load16(bytes.data(), 0), Load16(bytes.data(), 2), Load16(bytes.data(), 4), 0};
  record.hub = Load16(bytes.data(), 6);
  if ((record.flags & kFlagPoint) != 0) record.address.point = record.hub;
  record.baud = std::uint32_t{bytes[21]} * 300;
  const auto* phone = reinterpret_cast<const char*>(bytes.data() + kFixed);
  record.phone.assign(phone, phoneLength);
  const std::string text = Unpack(bytes.data() + kFixed + phoneLength + passwordLength, packedLength);
  std::size_t at = 0;
  const auto take = [&](std::size_t length) {
    const std::string part = text.substr(std::min(at, text.size()), length);
    at += length;
    return part;
  };
  record.name = take(bytes[17]);
  record.sysop = take(bytes[18]);
  record.city = take(bytes[19]);
  std::uint32_t dtpOffset = 0;
  if (at + 8 <= text.size() && ParseHex(text.substr(at, 8), dtpOffset)) record.dtpOffset = dtpOffset;
  return record;
}

// DTP layout: header u16 size, u8 version, u8 allFixSize, u8 addFixSize; per
// system allFixSize bytes, addFixSize more for a non-point, u16 length, the
// line with its NUL.
std::optional<std::string> ReadDtpLine(const std::string& dtpPath, std::uint32_t offset, bool isPoint,
                                       std::string& error) {
  std::vector<std::uint8_t> header;
  if (!ReadAt(dtpPath, 0, 5, header, error)) return std::nullopt;
  if (header.size() < 5) {
    error = dtpPath + ": no V7+ header";
    return std::nullopt;
  }
  const std::size_t skip = std::size_t{header[3]} + (isPoint ? 0 : std::size_t{header[4]});
  std::vector<std::uint8_t> bytes;
  if (!ReadAt(dtpPath, std::uint64_t{offset} + skip, 2 + 0xFFFF, bytes, error)) return std::nullopt;
  if (bytes.size() < 2 || bytes.size() < 2 + std::size_t{Load16(bytes.data(), 0)}) {
    error = dtpPath + ": the entry at offset " + std::to_string(offset) + " runs past the end of the file";
    return std::nullopt;
  }
  const std::size_t length = Load16(bytes.data(), 0);
  std::string line(reinterpret_cast<const char*>(bytes.data() + 2), length);
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  return line;
}

}  // namespace listgate::compiler
