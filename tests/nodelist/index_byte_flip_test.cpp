// A byte-flip sweep over a three-level index: every byte of the file changed
// in turn, several targets looked up each time. Run under the sanitizers, it
// shows that no damage makes the search read or write outside its buffers or
// walk for ever. A change outside the blocks a lookup reads must not change
// its answer; a change inside them may lose the key (-1) or, where it hits a
// key, a count or a value, answer some other value that the file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "nodelist/index_layout.h"
#include "nodelist/index_search.h"
#include "nodelist/index_writer.h"
#include "nodelist/memory_index_file.h"
#include "tests/support/index_fixture.h"

namespace listgate::nodelist {
namespace {

using testing::Bytes;
using testing::RecordingIndexFile;

// Whether the value occurs as a little-endian 32-bit word anywhere in the file.
bool HoldsWord(const Bytes& file, std::int32_t value) {
  for (std::size_t at = 0; at + 4 <= file.size(); ++at) {
    if (layout::LoadS32(file.data() + at) == value) return true;
  }
  return false;
}

struct Lookup {
  NodeAddress target;
  std::int32_t answer;
  std::vector<std::int32_t> path;  // byte offsets of the blocks read
};

TEST(IndexByteFlip, EveryByteChangedAnswersRightOrNotFoundAndEnds) {
  std::vector<IndexRecord> records;
  for (std::uint16_t i = 0; i < 1000; ++i) {
    const NodeAddress node{2, static_cast<std::uint16_t>(200 + i / 40), static_cast<std::uint16_t>(3 * (i % 40) + 1), 0};
    records.push_back({node, false, 1000 + 24 * i});
  }
  const Bytes original = BuildIndexFile(records);
  ASSERT_EQ(layout::LoadU16(original.data() + layout::control::kLevels), 3);

  // Targets: the first and last keys, keys at leaf edges and inside, and gaps.
  std::vector<NodeAddress> targets;
  for (std::size_t i : {std::size_t{0}, std::size_t{34}, std::size_t{35}, std::size_t{500}, std::size_t{999}}) {
    targets.push_back(records[i].address);
  }
  targets.push_back({2, 200, 2, 0});
  targets.push_back({2, 224, 121, 0});
  targets.push_back({2, 213, 7, 5});

  std::vector<Lookup> lookups;
  for (const NodeAddress& target : targets) {
    RecordingIndexFile recording(original);
    const std::int32_t answer = SearchIndex(recording, &target, CompareAddressKey);
    lookups.push_back({target, answer, recording.reads});
  }
  ASSERT_EQ(lookups[0].answer, 1000);
  ASSERT_EQ(lookups[5].answer, -1);

  const std::uint8_t patterns[] = {0x01, 0x10, 0x80, 0xFF};
  Bytes file = original;
  int changedAnswers = 0;
  for (std::size_t at = 0; at < file.size(); ++at) {
    for (std::uint8_t pattern : patterns) {
      file[at] = static_cast<std::uint8_t>(original[at] ^ pattern);
      for (const Lookup& lookup : lookups) {
        MemoryIndexFile memory(file);
        const std::int32_t answer = SearchIndex(memory, &lookup.target, CompareAddressKey);
        const bool onPath = std::any_of(lookup.path.begin(), lookup.path.end(), [at](std::int32_t offset) {
          return at >= static_cast<std::size_t>(offset) && at < static_cast<std::size_t>(offset) + layout::kBlockBytes;
        });
        if (!onPath) {
          ASSERT_EQ(answer, lookup.answer) << "byte " << at << " ^ " << int{pattern};
        } else if (answer != lookup.answer) {
          ++changedAnswers;
          ASSERT_TRUE(answer == -1 || HoldsWord(file, answer))
              << "byte " << at << " ^ " << int{pattern} << " answered " << answer;
        }
      }
    }
    file[at] = original[at];
  }
  EXPECT_GT(changedAnswers, 0);  // the sweep did reach the blocks on the paths
}

}  // namespace
}  // namespace listgate::nodelist
