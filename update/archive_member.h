// The one file inside a distribution archive (NODEDIFF.Z59 holds NODEDIFF.359),
// unpacked in memory by libarchive: zip, the usual packer today, and whatever
// else the library reads (lha, rar, 7z, tar, and compressed single files).
#ifndef LISTGATE_UPDATE_ARCHIVE_MEMBER_H
#define LISTGATE_UPDATE_ARCHIVE_MEMBER_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace listgate::update {

// A weekly list is a few megabytes; anything past this is no list.
inline constexpr std::size_t kMaxUnpackedSize = std::size_t{64} << 20;

struct Unpacked {
  bool ok = false;
  std::string name;   // the member's name inside the archive
  std::string bytes;  // the member's content
  std::string error;  // why it could not be unpacked, when not ok
};

// The first regular file in the archive at `path`, read whole and checked as
// the format checks it (a zip member's CRC-32). An archive that cannot be
// read to its end, holds no file, or a file over kMaxUnpackedSize is refused.
Unpacked UnpackSingleFile(const std::string& path);
// The same for an archive already in memory (`bytes` are not kept).
Unpacked UnpackSingleFile(std::span<const std::uint8_t> bytes);

}  // namespace listgate::update

#endif  // LISTGATE_UPDATE_ARCHIVE_MEMBER_H
