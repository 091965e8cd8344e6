// FindInIndex against its floor: the same system calls on the same file in a
// plain loop (open, one positioned read per block the search reads, close).
// The difference is what the search itself costs. Indexes of 1, 2, 3 and 4
// levels (35, 900, 20,000 and 100,000 node keys) built by the index writer;
// each iteration looks up the next of 1024 listed addresses in a fixed
// pseudo-random order.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "nodelist/index_file.h"
#include "nodelist/index_layout.h"
#include "nodelist/index_search.h"
#include "nodelist/index_writer.h"
#include "nodelist/memory_index_file.h"

namespace {

using namespace listgate;
using namespace listgate::nodelist;

struct Workload {
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::vector<NodeAddress> targets;
  std::vector<std::vector<std::int32_t>> reads;  // per target: the offsets the search reads
  std::vector<std::int32_t> values;
  int levels = 0;

  ~Workload() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

constexpr std::size_t kTargets = 1024;

const Workload& WorkloadFor(int keys) {
  static std::map<int, std::unique_ptr<Workload>> workloads;
  auto& slot = workloads[keys];
  if (slot) return *slot;
  slot = std::make_unique<Workload>();
  Workload& w = *slot;

  std::vector<IndexRecord> records;
  for (int i = 0; i < keys; ++i) {
    const NodeAddress node{static_cast<std::uint16_t>(1 + i / 40000), static_cast<std::uint16_t>(100 + (i / 200) % 200),
                           static_cast<std::uint16_t>(1 + i % 200), 0};
    records.push_back({node, false, i * 64});
  }
  w.bytes = BuildIndexFile(records);
  w.levels = layout::LoadU16(w.bytes.data() + layout::control::kLevels);

  const char* folder = std::getenv("TMPDIR");
  std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/nodex-benchXXXXXX";
  const int descriptor = ::mkstemp(pattern.data());
  if (descriptor < 0 || ::write(descriptor, w.bytes.data(), w.bytes.size()) != static_cast<ssize_t>(w.bytes.size())) {
    throw std::runtime_error("cannot write the benchmark index");
  }
  ::close(descriptor);
  w.path = pattern;

  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> pick(0, keys - 1);
  for (std::size_t t = 0; t < kTargets; ++t) {
    const IndexRecord& r = records[static_cast<std::size_t>(pick(random))];
    RecordingIndexFile recording(w.bytes);
    w.values.push_back(SearchIndex(recording, &r.address, CompareAddressKey));
    if (w.values.back() != r.value) throw std::logic_error("the benchmark index does not find its own key");
    w.targets.push_back(r.address);
    w.reads.push_back(recording.reads);
  }
  return w;
}

void Label(benchmark::State& state, const Workload& w) {
  state.counters["levels"] = w.levels;
  state.counters["blocks"] = static_cast<double>(w.bytes.size() / layout::kBlockBytes);
}

void BM_FindInIndex(benchmark::State& state) {
  const Workload& w = WorkloadFor(static_cast<int>(state.range(0)));
  std::size_t next = 0;
  for (auto _ : state) {
    const std::int32_t value = FindInIndex(w.path.c_str(), &w.targets[next], CompareAddressKey);
    benchmark::DoNotOptimize(value);
    if (value != w.values[next]) state.SkipWithError("wrong answer");
    next = (next + 1) % kTargets;
  }
  Label(state, w);
}

// Exactly the system calls of FindInIndex for the same lookups, nothing else.
void BM_SystemCallFloor(benchmark::State& state) {
  const Workload& w = WorkloadFor(static_cast<int>(state.range(0)));
  unsigned char block[layout::kBlockBytes];
  std::size_t next = 0;
  for (auto _ : state) {
    const int descriptor = ::open(w.path.c_str(), O_RDONLY | O_CLOEXEC);
    for (const std::int32_t offset : w.reads[next]) {
      benchmark::DoNotOptimize(::pread(descriptor, block, sizeof block, static_cast<off_t>(offset)));
    }
    ::close(descriptor);
    benchmark::ClobberMemory();
    next = (next + 1) % kTargets;
  }
  Label(state, w);
}

// The search alone, over bytes in memory: what it adds to the system calls.
void BM_SearchInMemory(benchmark::State& state) {
  const Workload& w = WorkloadFor(static_cast<int>(state.range(0)));
  MemoryIndexFile file(w.bytes);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(SearchIndex(file, &w.targets[next], CompareAddressKey));
    next = (next + 1) % kTargets;
  }
  Label(state, w);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int keys : {35, 900, 20000, 100000}) b->Arg(keys);
}

BENCHMARK(BM_FindInIndex)->Apply(Sizes);
BENCHMARK(BM_SystemCallFloor)->Apply(Sizes);
BENCHMARK(BM_SearchInMemory)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
