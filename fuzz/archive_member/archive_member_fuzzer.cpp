// Fuzz target for the archive reader of the weekly update: any bytes as a
// distribution archive (NODEDIFF.Z59 and its kind), unpacked in memory as the
// update unpacks a file. Whatever the bytes, the reader gives a member no
// larger than the limit, or refuses with a reason; and the same bytes give
// the same answer again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "update/archive_member.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const listgate::update::Unpacked first = listgate::update::UnpackSingleFile(bytes);
  if (first.ok) {
    Require(first.bytes.size() <= listgate::update::kMaxUnpackedSize && first.error.empty());
  } else {
    Require(!first.error.empty() && first.bytes.empty());
  }
  const listgate::update::Unpacked again = listgate::update::UnpackSingleFile(bytes);
  Require(again.ok == first.ok && again.name == first.name && again.bytes == first.bytes && again.error == first.error);
  return 0;
}
