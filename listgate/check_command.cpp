// listgate check: walk a whole NODEX.NDX and report what is wrong with it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "nodelist/index_check.h"
#include "compiler/list_files.h"
#include "listgate/commands.h"

namespace listgate::command {
namespace {

// The cap applies to each file separately: with 53 problems, 50 are printed, then "... and 3 more
// problems".
constexpr std::size_t kMaxProblemsShown = 50;

// Checks every file even after a bad one and returns the gravest outcome as the exit code, so 2
// outranks 1 whatever the order of the files.
int RunCheck(const std::vector<std::string>& files) {
  int code = 0;
  for (const std::string& path : files) {
    compiler::FileBytes bytes;
    try {
      bytes = compiler::ReadWholeFile(path);
    } catch (const compiler::CompileError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      code = 2;
      continue;
    }
    // The span only borrows from `bytes`, which is declared outside the try block so that it
    // outlives the check below.
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(bytes.view().data()),
                                             bytes.view().size());
    const nodelist::IndexCheckResult result = nodelist::CheckIndex(file);
    for (std::size_t i = 0; i < result.problems.size() && i < kMaxProblemsShown; ++i) {
      std::printf("%s: %s\n", path.c_str(), result.problems[i].c_str());
    }
    if (result.problems.size() > kMaxProblemsShown) {
      std::printf("%s: ... and %zu more problems\n", path.c_str(), result.problems.size() - kMaxProblemsShown);
    }
    for (const std::string& note : result.notes) std::printf("%s: note: %s\n", path.c_str(), note.c_str());
    std::printf("%s: %s: %u levels, %zu blocks (%zu leaves), %zu keys in leaves, %zu in branch nodes\n", path.c_str(),
                result.problems.empty() ? "good" : "DAMAGED", result.levels, result.blocks, result.leaves,
                result.keys, result.branchKeys);
    // The test for 0 keeps a 2 from an earlier unreadable file from being lowered to 1.
    if (!result.problems.empty() && code == 0) code = 1;
  }
  return code;
}

}  // namespace

void AddCheckCommand(CLI::App& app) {
  // The callback runs while the app parses, after this function has returned; its copy of the
  // shared pointer keeps alive the vector that the option fills.
  auto files = std::make_shared<std::vector<std::string>>();
  CLI::App* command = app.add_subcommand(
      "check",
      "Walk a whole nodelist index (NODEX.ndx) and report what is wrong: entry counts beyond a block, keys out of "
      "order or outside their branch, a child leading back, blocks past the end, empty branch nodes, a bad parity. "
      "Exit 0: good; 1: damaged; 2: a file cannot be read.");
  command->add_option("files", *files, "Index files")->required();
  command->footer("See listgate-check(1).");
  command->callback([files] {
    const int code = RunCheck(*files);
    // The exception carries the exit code out through CLI11's parse; a code of 0 returns normally.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace listgate::command
