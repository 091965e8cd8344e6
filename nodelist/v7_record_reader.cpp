#include "nodelist/v7_record_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "fidonet/little_endian.h"
#include "fidonet/numbers.h"
#include "nodelist/packed_text.h"
#include "nodelist/v7_data_layout.h"

namespace listgate::nodelist {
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

std::uint16_t Word(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return fidonet::LoadLe16(bytes.data() + offset);
}

}  // namespace

// The layouts are in nodelist/v7_data_layout.h.
std::optional<DatRecord> ReadDatRecord(const std::string& datPath, std::uint32_t offset, std::string& error) {
    std::vector<std::uint8_t> bytes;
  if (!ReadAt(datPath, offset, dat::kFixedSize + 3 * 255, bytes, error)) return std::nullopt;
  if (bytes.size() < dat::kFixedSize) {
    error = datPath + ": no record at offset " + std::to_string(offset) + " (the file ends)";
    return std::nullopt;
  }
  const std::size_t phoneLength = bytes[dat::kPhoneLength], passwordLength = bytes[dat::kPasswordLength],
                    packedLength = bytes[dat::kPackedLength];
  if (dat::kFixedSize + phoneLength + passwordLength + packedLength > bytes.size()) {
    error = datPath + ": the record at offset " + std::to_string(offset) + " runs past the end of the file";
    return std::nullopt;
  }
  DatRecord record;
  record.flags = Word(bytes, dat::kFlags);
  record.address = {Word(bytes, dat::kZone), Word(bytes, dat::kNet), Word(bytes, dat::kNode), 0};
  record.hub = Word(bytes, dat::kHubOrPoint);
  if ((record.flags & dat::kFlagPoint) != 0) record.address.point = record.hub;
  record.baud = std::uint32_t{bytes[dat::kBaudBy300]} * 300;
  const auto* phone = reinterpret_cast<const char*>(bytes.data() + dat::kFixedSize);
  record.phone.assign(phone, phoneLength);
  const std::string text = Unpack(bytes.data() + dat::kFixedSize + phoneLength + passwordLength, packedLength);
  std::size_t at = 0;
  const auto take = [&](std::size_t length) {
    const std::string part = text.substr(std::min(at, text.size()), length);
    at += length;
    return part;
  };
  record.name = take(bytes[dat::kNameLength]);
  record.sysop = take(bytes[dat::kSysopLength]);
  record.city = take(bytes[dat::kCityLength]);
  if (at + dat::kDtpOffsetDigits <= text.size()) {
    if (const auto dtpOffset = fidonet::ParseHex(text.substr(at, dat::kDtpOffsetDigits), 0xFFFFFFFFu)) {
      record.dtpOffset = static_cast<std::uint32_t>(*dtpOffset);
    }
  }
  return record;
}

std::optional<std::string> ReadDtpLine(const std::string& dtpPath, std::uint32_t offset, bool isPoint,
                                       std::string& error) {
  std::vector<std::uint8_t> header;
  if (!ReadAt(dtpPath, 0, dtp::kHeaderSize, header, error)) return std::nullopt;
  if (header.size() < dtp::kHeaderSize) {
    error = dtpPath + ": no V7+ header";
    return std::nullopt;
  }
  const std::size_t skip = std::size_t{header[dtp::kAllFixSizeAt]} + (isPoint ? 0 : std::size_t{header[dtp::kAddFixSizeAt]});
  std::vector<std::uint8_t> bytes;
  if (!ReadAt(dtpPath, std::uint64_t{offset} + skip, 2 + 0xFFFF, bytes, error)) return std::nullopt;
  if (bytes.size() < 2 || bytes.size() < 2 + std::size_t{Word(bytes, 0)}) {
    error = dtpPath + ": the entry at offset " + std::to_string(offset) + " runs past the end of the file";
    return std::nullopt;
  }
  const std::size_t length = Word(bytes, 0);
  std::string line(reinterpret_cast<const char*>(bytes.data() + 2), length);
  const std::size_t nul = line.find('\0');
  if (nul != std::string::npos) line.resize(nul);
  return line;
}

}  // namespace listgate::nodelist
