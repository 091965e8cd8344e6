/*
 * Checks a nodelist index, a B-tree in fixed-size blocks held in memory, and collects problems,
 * notes and counts. Run checks the control block, then walks the tree depth first from the root,
 * handing each child the key range its parent allows. Damage is reported and the walk goes on
 * where it can; only a file whose blocks or root cannot be located ends it early. The keys
 * gathered on the way are compared at the end, branch nodes against leaves.
 */
#include "nodelist/index_check.h"

#include <algorithm>
#include <optional>

#include "fidonet/little_endian.h"
#include "nodelist/index_layout.h"

namespace listgate::nodelist {
namespace {

// The layout is in nodelist/index_layout.h.
using namespace layout;
using fidonet::LoadLe16;
using fidonet::LoadLeS16;
using fidonet::LoadLeS32;

constexpr std::size_t kBlock = kBlockBytes;
// Entries begin right after the node header, so their offset doubles as the header's size.
constexpr std::size_t kNodeHeader = node::kEntries;
constexpr std::size_t kLeafEntry = entry::kLeafBytes;
constexpr std::size_t kBranchEntry = entry::kBranchBytes;

// A key as the module orders it: zone, net, node, point; 6 bytes = point 0.
struct Key {
  // Four 16-bit fields packed with the zone on top, so one integer comparison gives the whole
  // order: zone 1, net 2, node 3, point 4 is 0x0001000200030004. The flag takes no part in
  // comparisons, so a 6-byte key equals an 8-byte one with point 0.
  std::uint64_t order = 0;
  bool hasPoint = false;
};

std::string KeyText(const Key& key) {
  std::string text = std::to_string((key.order >> 48) & 0xFFFF) + ":" + std::to_string((key.order >> 32) & 0xFFFF) +
                     "/" + std::to_string((key.order >> 16) & 0xFFFF);
  // A point of 0 is printed when the key has 8 bytes, so the report shows which form is stored.
  if (key.hasPoint) text += "." + std::to_string(key.order & 0xFFFF);
  return text;
}

// Good for one run: Run moves the result out and the counters are not reset. It reads the caller's
// bytes in place, so they must outlive it.
class Walker {
 public:
  explicit Walker(std::span<const std::uint8_t> file) : file_(file) {}

  IndexCheckResult Run() {
    // The control fields are read from the first block, so it must be there in full before
    // anything else.
    if (file_.size() < kBlock) {
      Problem("file", "shorter than one 512-byte block (" + std::to_string(file_.size()) + " bytes)");
      return std::move(result_);
    }
    const std::uint8_t* control = file_.data();
    blockSize_ = LoadLe16(control + control::kBlockSize);
    std::uint16_t parity = 0;
    // The parity is the XOR of the 16-bit words before it: 0x0200 and 0x0003 give 0x0203. A
    // mismatch is reported, but the walk still goes on.
    for (std::size_t i = 0; i < control::kParity; i += 2) parity = static_cast<std::uint16_t>(parity ^ LoadLe16(control + i));
    if (parity != LoadLe16(control + control::kParity)) {
      Problem("block 0", "parity " + std::to_string(LoadLe16(control + control::kParity)) + ", the control words give " +
                             std::to_string(parity));
    }
    // Stopping here also keeps a block size of 0 out of the division below.
    if (blockSize_ < kBlock) {
      Problem("block 0", "block size " + std::to_string(blockSize_) + " is below 512: blocks overlap");
      return std::move(result_);
    }
    if (blockSize_ != kBlock) result_.notes.push_back("block size " + std::to_string(blockSize_) + " (512 is usual)");
    // With 1536 bytes and blocks of 1024 this gives 2: block 1 starts at 1024 and its first 512
    // bytes just fit. Walk relies on this to read a node without further checks.
    blockCount_ = (file_.size() - kBlock) / blockSize_ + 1;  // blocks whose first 512 bytes are in the file
    visited_.assign(blockCount_, 0);
    const std::int32_t root = LoadLeS32(control + control::kRootBlock);
    const unsigned statedLevels = LoadLe16(control + control::kLevels);
    if (!InFile(root)) {
      Problem("block 0", "root block " + std::to_string(root) + " is past the end of the file (" +
                             std::to_string(blockCount_) + " blocks)");
      return std::move(result_);
    }
    // The root is level 1 and has no parent, so its keys are unbounded on both sides.
    Walk(root, 1, std::nullopt, std::nullopt);
    result_.levels = deepestLeaf_;
    // The flag is set by every problem so far, those of block 0 included, so the stated depth is
    // compared only when nothing else was found.
    if (!problemsInWalk_ && statedLevels != deepestLeaf_) {
      Problem("block 0", "levels " + std::to_string(statedLevels) + ", the tree has " + std::to_string(deepestLeaf_));
    }
    CheckBranchKeysInLeaves();
    return std::move(result_);
  }

 private:
  bool InFile(std::int32_t block) const {
    // The sign is tested before the cast, which would turn a negative number into a huge one.
    // Block 0 is the control block and never a node.
    return block > 0 && static_cast<std::size_t>(block) < blockCount_;
  }

  void Problem(const std::string& where, const std::string& reason) {
    result_.problems.push_back(where + ": " + reason);
    problemsInWalk_ = true;
  }

  // Reads the key of entry `i`; false (with a problem) when it lies outside the block.
  bool ReadKey(const std::uint8_t* node, std::size_t entry, const std::string& where, Key& key) {
    const std::size_t keyOffset = LoadLe16(node + entry + entry::kKeyOffset);
    const std::size_t keyLength = LoadLe16(node + entry + entry::kKeyLength);
    // Both values come from 16-bit fields, so their sum in size_t cannot wrap. A key must end
    // within the 512 bytes and may not start inside the node header.
    if (keyOffset + keyLength > kBlock || keyOffset < kNodeHeader) {
      Problem(where, "key at " + std::to_string(keyOffset) + " of " + std::to_string(keyLength) +
                         " bytes lies outside the block");
      return false;
    }
    // Checked before the fields are loaded, so the reads below stay within the key's own bytes.
    if (keyLength != kNodeKeyBytes && keyLength != kPointKeyBytes) {
      Problem(where, "key of " + std::to_string(keyLength) + " bytes (an address key has 6 or 8)");
      return false;
    }
    const std::uint8_t* bytes = node + keyOffset;
    key.hasPoint = keyLength == kPointKeyBytes;
    key.order = (std::uint64_t{LoadLe16(bytes)} << 48) | (std::uint64_t{LoadLe16(bytes + 2)} << 32) |
                (std::uint64_t{LoadLe16(bytes + 4)} << 16) | (key.hasPoint ? LoadLe16(bytes + 6) : 0u);
    return true;
  }

  // `low`: keys here must not sort below it; `high`: nor above it (the
  // entries of the parent that enclose this child).
  void Walk(std::int32_t block, unsigned depth, std::optional<Key> low, std::optional<Key> high) {
    // The block number must have passed InFile, since it indexes the visited list and the file
    // directly.
    const std::string where = "block " + std::to_string(block);
    const auto index = static_cast<std::size_t>(block);
    // A block on the current path means a loop, a finished one means two parents. Returning in
    // both cases means each block is walked once, so the recursion ends even on a damaged tree.
    if (visited_[index] == 1) return Problem(where, "a child leads back to this block, which is above it in the tree");
    if (visited_[index] == 2) return Problem(where, "reached a second time from another branch node");
    visited_[index] = 1;
    ++result_.blocks;
    const std::uint8_t* node = file_.data() + index * blockSize_;
    const std::int32_t firstChild = LoadLeS32(node + node::kFirstChild);
    const std::int16_t count = LoadLeS16(node + node::kEntryCount);
    const bool leaf = firstChild == node::kLeafMark;
    const std::size_t entrySize = leaf ? kLeafEntry : kBranchEntry;
    if (count < 0) {
      Problem(where, "entry count " + std::to_string(count) + " is negative");
    } else if (kNodeHeader + static_cast<std::size_t>(count) * entrySize > kBlock) {
      Problem(where, "entry count " + std::to_string(count) + " does not fit in the block (at most " +
                         std::to_string((kBlock - kNodeHeader) / entrySize) + (leaf ? " in a leaf)" : " in a branch node)"));
    } else if (count == 0) {
      Problem(where, leaf ? "empty leaf" : "empty branch node: some readers answer \"not found\" for every key below it");
    }
    // A bad count is cut to what fits, so the readable entries of a damaged node are still checked
    // without reading past the block.
    const std::size_t entries =
        count < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(count), (kBlock - kNodeHeader) / entrySize);

    std::optional<Key> previous;
    std::vector<std::pair<Key, std::int32_t>> children;  // branch: (key, child)
    for (std::size_t i = 0; i < entries; ++i) {
      const std::size_t entry = kNodeHeader + i * entrySize;
      const std::string entryWhere = where + " entry " + std::to_string(i);
      Key key;
      // An entry without a readable key is left out altogether: its child is not walked, and the
      // range of the child before it reaches to the next readable key.
      if (!ReadKey(node, entry, entryWhere, key)) continue;
      if (previous && key.order <= previous->order) {
        Problem(entryWhere, "key " + KeyText(key) + (key.order == previous->order ? " repeats " : " sorts below ") +
                                "the key " + KeyText(*previous) + " before it");
      }
      // Both limits are inclusive, so a child may repeat its parent's key. Between parent keys 10
      // and 20, a child's 10 and 20 pass, while 9 and 21 are reported.
      if ((low && key.order < low->order) || (high && key.order > high->order)) {
        Problem(entryWhere, "key " + KeyText(key) + " is outside the range its parent gives (" +
                                (low ? KeyText(*low) : std::string("start")) + " to " +
                                (high ? KeyText(*high) : std::string("end")) + ")");
      }
      // Updated even after a problem, so one jump is reported once: in 5, 9, 7, 8 only the 7 is,
      // since 8 is compared with 7.
      previous = key;
      if (leaf) {
        ++result_.keys;
        leafKeys_.push_back(key.order);
      } else {
        ++result_.branchKeys;
        branchKeys_.push_back(key);
        children.emplace_back(key, LoadLeS32(node + entry + entry::kChild));
      }
    }
    if (leaf) {
      ++result_.leaves;
      // The first leaf reached sets the level for the others. Levels start at 1, so 0 can mean
      // that no leaf has been seen.
      if (deepestLeaf_ == 0) deepestLeaf_ = depth;
      if (depth != deepestLeaf_) Problem(where, "a leaf at level " + std::to_string(depth) + ", others at " +
                                                    std::to_string(deepestLeaf_));
    } else {
      // Limits the recursion depth on a long chain of nodes: a branch node at level 64 is reported
      // and its children are not walked.
      if (depth >= 64) {
        Problem(where, "the tree is deeper than 64 levels");
      } else {
        // A node with n keys has n + 1 children. With keys A and B the first child covers low to
        // A, A's child A to B, and B's child B to high.
        WalkChild(firstChild, where + " first child", depth, low, children.empty() ? high : children.front().first);
        for (std::size_t i = 0; i < children.size(); ++i) {
          const std::optional<Key> next = i + 1 < children.size() ? children[i + 1].first : high;
          WalkChild(children[i].second, where + " entry " + std::to_string(i) + " child", depth, children[i].first, next);
        }
      }
    }
    // Set only after all children are done; until then a way back to this block counts as a loop.
    visited_[index] = 2;
  }

  void WalkChild(std::int32_t child, const std::string& where, unsigned depth, std::optional<Key> low,
                 std::optional<Key> high) {
    // Tested apart from InFile, which also refuses block 0, so that the report names the real
    // cause.
    if (child == 0) return Problem(where, "points at block 0, the control block");
    if (!InFile(child)) return Problem(where, std::to_string(child) + " is past the end of the file");
    Walk(child, depth + 1, low, high);
  }

  // A key only in a branch node is found by readers that answer from branch
  // entries (ours among them) but not by readers that descend to the leaves.
  void CheckBranchKeysInLeaves() {
    // The binary search needs sorted keys, and the walk of a damaged tree may gather them out of
    // order.
    std::sort(leafKeys_.begin(), leafKeys_.end());
    std::size_t missing = 0;
    std::string first;
    for (const Key& key : branchKeys_) {
      if (!std::binary_search(leafKeys_.begin(), leafKeys_.end(), key.order)) {
        if (missing++ == 0) first = KeyText(key);
      }
    }
    if (missing > 0) {
      // A note rather than a problem, since whether such a key is found depends on the reader.
      result_.notes.push_back(std::to_string(missing) + " branch keys (the first " + first +
                              ") are in no leaf: readers that look only in leaves miss them");
    }
  }

  std::span<const std::uint8_t> file_;
  IndexCheckResult result_;
  std::size_t blockSize_ = kBlock;
  std::size_t blockCount_ = 0;
  std::vector<std::uint8_t> visited_;  // 0 not yet, 1 on the current path, 2 done
  unsigned deepestLeaf_ = 0;
  bool problemsInWalk_ = false;
  // Packed keys are enough for lookup here; the branch keys below keep the point flag because one
  // of them may be printed.
  std::vector<std::uint64_t> leafKeys_;
  std::vector<Key> branchKeys_;
};

}  // namespace

IndexCheckResult CheckIndex(std::span<const std::uint8_t> file) { return Walker(file).Run(); }

}  // namespace listgate::nodelist
