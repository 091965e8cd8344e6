// listgate update: the week's nodelist in one command. The newest list on
// the disk, a full list or the nodediffs that arrived since, applied and
// checked, the new list written whole, and the index compiled from it.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "compiler/compile_job.h"
#include "listgate/commands.h"
#include "listgate/heap_tuning.h"
#include "update/list_update.h"
#include "update/update_config.h"

namespace listgate::command {
namespace {

// Exit statuses, one for each step that can fail (2 is a refused command line).
constexpr int kExitConfig = 3;
// Scripts can tell from the status how far an update came, so the numbers have to agree with the
// help text below. A CRC that does not match gives 7, for example.
int ExitStatusOf(update::UpdateStep step) {
  switch (step) {
    case update::UpdateStep::kFindList:
      return 4;
    case update::UpdateStep::kUnpack:
      return 5;
    case update::UpdateStep::kDiff:
      return 6;
    case update::UpdateStep::kCrc:
      return 7;
    case update::UpdateStep::kWrite:
      return 8;
    case update::UpdateStep::kCompile:
      return 9;
  }
  // The switch has no default, so a compiler that warns of unhandled enumerators points at a step
  // added without a status. A value outside the enumeration ends here.
  return 1;
}

// Empty fields mean "not given": RunUpdate then keeps what the configuration file says, or falls
// back to its own default.
struct UpdateArguments {
  std::string folder;  // the nodelist folder: FOLDER/NODELIST with NODEDIFF
  std::string configFile;
  std::vector<std::string> arrivals;
  std::string outputDir;
  bool quiet = false;
};

int Fail(const update::UpdateFailure& failure) {
  std::fprintf(stderr, "listgate update: %s; nothing written, the list and the index are as they were\n",
               failure.message.c_str());
  return ExitStatusOf(failure.step);
}

// Works in three stages: gather the settings, prepare and then write the lists, compile the index.
// Returns 0 or the status of the step that failed.
int RunUpdate(const UpdateArguments& arguments) {
  // Starts from the defaults of UpdateConfig. The file is read first and the command line laid
  // over it, so the order of these blocks decides which one wins.
  update::UpdateConfig config;
  if (!arguments.configFile.empty()) {
    std::string error;
    if (!update::ReadUpdateConfig(arguments.configFile, config, error)) {
      std::fprintf(stderr, "listgate update: %s\n", error.c_str());
      return kExitConfig;
    }
  }
  // Added behind the lists of the configuration, not in place of them. With both given, the first
  // list of the file stays at the front, and it is the one the default output folder is taken
  // from.
  if (!arguments.folder.empty()) config.nodelists.push_back({arguments.folder, "NODELIST", "NODEDIFF"});
  for (const std::string& folder : arguments.arrivals) config.arrivals.push_back(folder);
  // Unlike the lists and the inbound folders, which add up, the output folder replaces the one
  // from the file.
  if (!arguments.outputDir.empty()) config.outputDir = arguments.outputDir;
  if (config.nodelists.empty()) {
    std::fprintf(stderr, "listgate update: no nodelist named: give its folder, or a configuration with a Nodelist line\n");
    return kExitConfig;
  }
  // Needs the check above: front() on an empty vector is undefined. With -o and the configuration
  // both silent, the index goes beside the first nodelist.
  if (config.outputDir.empty()) config.outputDir = config.nodelists.front().folder;

  // Every list worked out first: a failure anywhere writes nothing at all.
  std::vector<update::PreparedList> nodelists, pointlists;
  // A failed preparation does not stop the loop; it is kept in the PreparedList and looked at once
  // all lists are done.
  for (const update::ListFamily& family : config.nodelists) nodelists.push_back(update::PrepareUpdate(family, config.arrivals));
  for (const update::ListFamily& family : config.pointlists) pointlists.push_back(update::PrepareUpdate(family, config.arrivals));
  // Walks over pointers, since a braced list of the vectors themselves would copy them. Nodelists
  // come first, so when several lists failed, the first failed nodelist is the one reported.
  for (const auto* group : {&nodelists, &pointlists}) {
    for (const update::PreparedList& prepared : *group) {
      if (prepared.failure) return Fail(*prepared.failure);
    }
  }
  // The lists are added in the loop below, one by one as each is written or found up to date.
  compiler::CompileOptions options;
  options.outputDir = config.outputDir;
  options.defaultZone = config.defaultZone;
  // From here on files change. The lists are written in order and the first failure ends the run,
  // so with three lists and a fault in the second, the third is not written.
  for (const auto* group : {&nodelists, &pointlists}) {
    for (const update::PreparedList& prepared : *group) {
      for (const std::string& step : prepared.steps) std::printf("%s\n", step.c_str());
      if (const auto failure = update::WriteUpdatedList(prepared)) {
        // Lists named before it may be written already; the index is not compiled.
        std::fprintf(stderr, "listgate update: %s; the index is as it was\n", failure->message.c_str());
        return ExitStatusOf(failure->step);
      }
      // An empty newName means that there was no newer issue. Such a list is still handed to the
      // compile, so the index is built anew even when each list was up to date.
      if (prepared.newName.empty()) {
        std::printf("%s: up to date\n", prepared.startPath.c_str());
      } else {
        std::printf("%s written\n", prepared.newName.c_str());
      }
      (group == &nodelists ? options.nodelists : options.pointlists).push_back(prepared.ListToCompile());
    }
  }

  // As listgate compile does it (see compile_command.cpp).
  KeepFreedMemoryForACompile();
  // Counted here, since the callback is the one place that sees each warning.
  std::size_t warnings = 0;
  const bool quiet = arguments.quiet;
  try {
    // The callback holds references to warnings and quiet, which outlive the call. With --quiet a
    // warning is not printed but still counted, so the closing line gives the full number.
    const compiler::CompileReport report = compiler::CompileNodelists(options, [&](const std::string& text) {
      ++warnings;
      if (!quiet) std::fprintf(stderr, "%s\n", text.c_str());
    });
    PrintInputs(report);
    std::printf("%s: NODEX.ndx, NODEX.dat, NODEX.dtp written: %zu nodes, %zu points (%zu lines skipped, %zu warnings)\n",
                options.outputDir.c_str(), report.nodes, report.points, report.skippedLines, warnings);
    return 0;
  } catch (const std::bad_alloc&) {
    return Fail({update::UpdateStep::kCompile, "compile: out of memory"});
  } catch (const std::exception& error) {
    // The new lists stay on the disk when the compile fails. A later run can start from them and
    // has only the index to make.
    std::fprintf(stderr, "listgate update: compile: %s (the new list is written; the index is as it was)\n", error.what());
    return ExitStatusOf(update::UpdateStep::kCompile);
  }
}

}  // namespace

// Registers the options and the callback; nothing is read or written until the parser calls back.
void AddUpdateCommand(CLI::App& app) {
  // Held by the callback, too, so that the fields the options write into outlive this function.
  auto arguments = std::make_shared<UpdateArguments>();
  CLI::App* command = app.add_subcommand(
      "update",
      "Bring the nodelist up to date and compile it: the newest NODELIST.nnn in FOLDER by the date in its first "
      "line, then a newer full list that arrived (NODELIST.nnn or an archive NODELIST.Xnn) or the nodediffs "
      "(NODEDIFF.nnn, NODEDIFF.Xnn) that lead from it to the newest issue, applied in order, each result checked "
      "against the CRC in its first line; the new NODELIST.nnn is written whole or not at all, then the index is "
      "compiled as listgate compile does. Exit 0: done; 3: configuration; 4: no list found; 5: an archive cannot be "
      "unpacked; 6: a diff refused; 7: a CRC does not match; 8: the new list cannot be written; 9: the compile "
      "failed. On 3 to 7 nothing is written.");
  command->add_option("folder", arguments->folder, "The nodelist folder (FOLDER/NODELIST.nnn, with NODEDIFF)");
  command->add_option("-c,--config", arguments->configFile,
                      "A file naming the lists: Nodelist FOLDER/NAME DIFFNAME, Pointlist FOLDER/NAME DIFFNAME, "
                      "Inbound FOLDER, Output FOLDER, Zone NUMBER")
      ->check(CLI::ExistingFile);
  // Each folder is appended to the Inbound folders of the configuration, and PrepareUpdate gets
  // the joined list for each family.
  command->add_option("--inbound", arguments->arrivals,
                      "A folder where diffs and full lists arrive, besides the list's own (may be repeated)");
  command->add_option("-o,--output", arguments->outputDir, "Folder to write the index into (default: the list's folder)")
      ->check(CLI::ExistingDirectory);
  command->add_flag("-q,--quiet", arguments->quiet, "Do not print the compile's warnings");
  command->footer("See listgate-update(1).");
  // A status other than 0 travels to main as a RuntimeError. RunUpdate has printed its message by
  // then, so main adds none.
  command->callback([arguments] {
    const int code = RunUpdate(*arguments);
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace listgate::command
