#include "nodelist/index_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "fidonet/little_endian.h"
#include "nodelist/index_layout.h"

namespace listgate::nodelist {
namespace {

using namespace layout;
using fidonet::LoadLe16;
using fidonet::LoadLeS16;
using fidonet::LoadLeS32;

// The search computes a block's offset as a signed 32-bit number.
constexpr std::int64_t kFarthestOffset = INT32_MAX;

std::string Plural(std::int64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Closes the file on every way out.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~ReadOnlyFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  int descriptor() const { return descriptor_; }

  // The kBlockBytes bytes at `offset`; false with errno (0 when the file ends sooner).
  bool ReadBlock(std::int64_t offset, std::uint8_t* block) const {
    std::size_t done = 0;
    while (done < kBlockBytes) {
      const ssize_t got = ::pread(descriptor_, block + done, kBlockBytes - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        if (got == 0) errno = 0;
        return false;
      }
      done += static_cast<std::size_t>(got);
    }
    return true;
  }

 private:
  int descriptor_;
};

std::string ReadFailure(int error) {
  return error == 0 ? std::string("ends in the middle of a block (it changed while read)")
                    : std::string("cannot be read: ") + std::strerror(error);
}

// What is wrong with `block` as the number of a node block, or empty.
// `blocks`: the blocks whose first 512 bytes lie in the file.
std::string BlockProblem(std::int32_t block, std::int64_t blocks, std::uint16_t blockSize) {
  if (block == 0) return "is the control block";
  if (block < 0) return "is negative";
  if (block >= blocks) return "lies past the end (" + Plural(blocks, "block", "blocks") + ")";
  if (std::int64_t{block} * blockSize > kFarthestOffset) return "lies beyond the 2 GiB a search reaches";
  return {};
}

}  // namespace

std::optional<std::string> ProbeIndexFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "missing";
    return std::string("cannot be examined: ") + std::strerror(errno);
  }
  // Checked before opening: opening a FIFO for reading would wait for a writer.
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const ReadOnlyFile file(path);
  if (file.descriptor() < 0) {
    if (errno == ENOENT) return "missing";
    return std::string("cannot be opened: ") + std::strerror(errno);
  }
  // The file opened may not be the one examined: examine it again.
  if (::fstat(file.descriptor(), &info) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  const std::int64_t size = info.st_size;
  if (size == 0) return "empty";
  if (size < static_cast<std::int64_t>(kBlockBytes)) {
    return "shorter than one 512-byte block (" + Plural(size, "byte", "bytes") + ")";
  }

  std::uint8_t block[kBlockBytes];
  if (!file.ReadBlock(0, block)) return ReadFailure(errno);
  const std::uint16_t blockSize = LoadLe16(block + control::kBlockSize);
  if (blockSize < kBlockBytes) return "block size " + std::to_string(blockSize) + " is below 512";
  const std::int64_t blocks = (size - static_cast<std::int64_t>(kBlockBytes)) / blockSize + 1;
  const std::int32_t root = LoadLeS32(block + control::kRootBlock);
  const std::string rootName = "root block " + std::to_string(root);
  if (const std::string problem = BlockProblem(root, blocks, blockSize); !problem.empty()) {
    return rootName + " " + problem;
  }

  if (!file.ReadBlock(std::int64_t{root} * blockSize, block)) return ReadFailure(errno);
  const std::int32_t firstChild = LoadLeS32(block + node::kFirstChild);
  const int count = LoadLeS16(block + node::kEntryCount);
  if (firstChild == node::kLeafMark) {
    if (count < 1 || count > kMaxLeafEntries) {
      return rootName + " is a leaf with entry count " + std::to_string(count) + " (1 to " +
             std::to_string(kMaxLeafEntries) + " fit)";
    }
    return std::nullopt;
  }
  if (count < 1 || count > kMaxBranchEntries) {
    return rootName + " is a branch node with entry count " + std::to_string(count) + " (1 to " +
           std::to_string(kMaxBranchEntries) + " fit)";
  }
  const std::string childName = rootName + ": its first child " + std::to_string(firstChild);
  if (firstChild == root) return childName + " is the root itself";
  if (const std::string problem = BlockProblem(firstChild, blocks, blockSize); !problem.empty()) {
    return childName + " " + problem;
  }
  return std::nullopt;
}

}  // namespace listgate::nodelist
