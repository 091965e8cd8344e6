// Fuzz target for the nodelist index search. An input is a target address
// (zone, net, node, point: four little-endian 16-bit numbers, missing bytes
// 0) followed by the bytes of an index file, which the search reads through
// the same file seam as a file on disk. Whatever the bytes, the search must
// stay inside its buffers (the sanitizers watch), end within the level bound,
// and give the same answer every time.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "moduleapi/records.h"
#include "nodelist/index_file.h"
#include "nodelist/index_search.h"
#include "nodelist/memory_index_file.h"

namespace {

using listgate::nodelist::IndexFile;
using listgate::nodelist::MemoryIndexFile;

class CountingIndexFile final : public IndexFile {
 public:
  explicit CountingIndexFile(std::span<const std::uint8_t> bytes) : memory_(bytes) {}
  bool ReadAt(std::int32_t byteOffset, unsigned char* buffer) override {
    ++reads;
    return memory_.ReadAt(byteOffset, buffer);
  }
  int reads = 0;

 private:
  MemoryIndexFile memory_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  unsigned char targetBytes[8] = {};
  const std::size_t targetSize = size < sizeof targetBytes ? size : sizeof targetBytes;
  if (targetSize > 0) std::memcpy(targetBytes, data, targetSize);
  const listgate::NodeAddress target{
      static_cast<std::uint16_t>(targetBytes[0] | targetBytes[1] << 8),
      static_cast<std::uint16_t>(targetBytes[2] | targetBytes[3] << 8),
      static_cast<std::uint16_t>(targetBytes[4] | targetBytes[5] << 8),
      static_cast<std::uint16_t>(targetBytes[6] | targetBytes[7] << 8)};
  const std::span<const std::uint8_t> index =
      size > targetSize ? std::span<const std::uint8_t>(data + targetSize, size - targetSize)
                        : std::span<const std::uint8_t>();

  CountingIndexFile file(index);
  const std::int32_t answer = listgate::nodelist::SearchIndex(file, &target, listgate::nodelist::CompareAddressKey);
  // The control block and at most one block per level.
  if (file.reads > listgate::nodelist::kMaxIndexLevels + 1) std::abort();
  CountingIndexFile again(index);
  if (listgate::nodelist::SearchIndex(again, &target, listgate::nodelist::CompareAddressKey) != answer) std::abort();
  return 0;
}
