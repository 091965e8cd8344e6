// listgate compile: raw nodelists and pointlists into NODEX.ndx, NODEX.dat
// and NODEX.dtp (a V7+ set).
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "compiler/compile_job.h"
#include "fidonet/nodelist_header.h"
#include "listgate/commands.h"
#include "listgate/heap_tuning.h"

namespace listgate::command {
namespace {

// What the command line fills in. The three choices stay as words here because the options are
// checked and shown as words; RunCompile turns them into the booleans of `options`. The initial
// values are the defaults that the help prints.
struct CompileArguments {
  compiler::CompileOptions options;
  std::string down = "list";
  std::string orphans = "drop";
  std::string duplicates = "first";
  bool quiet = false;
};

// The switch has no default label, so a compiler that warns about unhandled enumerators can point
// out a new one; until it is handled, such a value would read as "no CRC".
const char* CrcVerdict(compiler::CrcResult crc) {
  switch (crc) {
    case compiler::CrcResult::kMatch:
      return "CRC good";
    case compiler::CrcResult::kMismatch:
      return "CRC DOES NOT MATCH";
    case compiler::CrcResult::kNoCrc:
      break;
  }
  return "no CRC";
}

}  // namespace

// Each list read with its date and CRC verdict, each one passed over with why.
void PrintInputs(const compiler::CompileReport& report) {
  for (const compiler::InputSummary& input : report.read) {
    // The string built for a dated list is a temporary that lives until the end of the whole
    // printf statement, so its c_str() is still valid when it is printed. Splitting the expression
    // into a pointer variable first would leave that pointer dangling.
    std::printf("read %s (%s, %s)\n", input.path.c_str(),
                input.issued ? ("issued " + fidonet::DateText(*input.issued)).c_str() : "no date in its first line",
                CrcVerdict(input.crc));
  }
  for (const compiler::PassedOver& passed : report.passedOver) {
    std::printf("passed over %s: %s\n", passed.path.c_str(), passed.reason.c_str());
  }
  if (report.listDate) {
    std::printf("index dated %s, the issue date of the newest list read\n", fidonet::DateText(*report.listDate).c_str());
  } else {
    std::printf("index dated now: no list read names its issue date\n");
  }
}

namespace {

// Runs one compile and returns the exit status: 0 when CompileNodelists returns a report, 1 when
// anything is thrown. The report goes to stdout and warnings and errors to stderr, so the two can
// be redirected apart.
int RunCompile(const CompileArguments& arguments) {
  KeepFreedMemoryForACompile();
  // A copy, because the parsed arguments are const here and the three words still have to be put
  // into the options.
  compiler::CompileOptions options = arguments.options;
  // Each comparison names one word, and anything else means the opposite: "omit" gives listDown
  // false. The IsMember checks in AddCompileCommand allow just two words per option, so a third
  // word added there would silently count as the opposite until it is handled here.
  options.listDown = arguments.down == "list";
  options.keepOrphanPoints = arguments.orphans == "keep";
  options.lastDuplicateWins = arguments.duplicates == "last";
  const bool quiet = arguments.quiet;
  std::size_t warnings = 0;
  // Counts a warning before looking at `quiet`, so the summary has the full number even when
  // nothing is printed. The lambda holds references to locals of this function and must not be
  // called after it returns.
  const compiler::WarningSink warn = [&](const std::string& text) {
    ++warnings;
    if (!quiet) std::fprintf(stderr, "%s\n", text.c_str());
  };
  try {
    const compiler::CompileReport report = compiler::CompileNodelists(options, warn);
    PrintInputs(report);
    std::printf("%s: NODEX.ndx, NODEX.dat, NODEX.dtp written: %zu nodes, %zu points", options.outputDir.c_str(),
                report.nodes, report.points);
    // The lines below a damaged line are part of the skipped lines, not added to them: 12 skipped
    // with 5 below a damaged line means 12 in all. `warnings` is read after the compile has
    // finished, so it is the final count.
    std::printf(" (%zu lines skipped, %zu of them below a damaged line, %zu Down left out, %zu duplicates dropped, "
                "%zu points without a listed boss %s, %zu warnings)\n",
                report.skippedLines, report.skippedBelowDamaged, report.downLeftOut, report.duplicates,
                report.orphanPoints, options.keepOrphanPoints ? "kept" : "left out", warnings);
    return 0;
  } catch (const compiler::CompileError& error) {
    std::fprintf(stderr, "listgate compile: %s\n", error.what());
  } catch (const std::bad_alloc&) {
    // This handler has to come before the one for std::exception, which is a base of
    // std::bad_alloc and would otherwise take it. The message is a fixed text, so no string has to
    // be built when memory has run out.
    std::fprintf(stderr, "listgate compile: out of memory; no index written\n");
  } catch (const std::exception& error) {
    // The compiler turns the failures it knows into a CompileError naming
    // the file; anything else still ends here as a message and exit 1 rather
    // than through std::terminate.
    std::fprintf(stderr, "listgate compile: %s\n", error.what());
  } catch (...) {
    // What arrives here need not derive from std::exception, so there is no what() to print.
    std::fprintf(stderr, "listgate compile: stopped by an unknown failure\n");
  }
  return 1;
}

}  // namespace

// The options below are bound by reference to fields of the shared arguments, which CLI11 writes
// while it parses, after this function has returned. The callback's copy of the pointer keeps them
// alive at the same address; a local struct would be gone by then.
void AddCompileCommand(CLI::App& app) {
  auto arguments = std::make_shared<CompileArguments>();
  CLI::App* command = app.add_subcommand(
      "compile",
      "Compile raw nodelists and pointlists into NODEX.ndx, NODEX.dat and NODEX.dtp (a V7+ set). "
      "Lines that cannot be read are reported as file:line: reason and skipped; when such a line says where the "
      "lines below it belong (Zone, Host, Boss, or a node above its Point lines), they are skipped with it up to "
      "the next line of the same or a higher level, never filed under the one before. A damaged Region line skips "
      "the region's own nodes (its nets are listed without a region), a damaged Hub line none (its nodes are "
      "listed without a hub). A file that cannot be read or written stops the job, and the files already in DIR "
      "stay as they were.");
  command->add_option("nodelists", arguments->options.nodelists,
                      "Raw nodelists, full or partial: files, NAME.* or a folder (its NODELIST.*). NAME.* means the "
                      "newest NAME.nnn by the issue date in its first line (not by day number, which starts again "
                      "in January); files of one list given one by one, as a shell expands NAME.*, are read the "
                      "same way: only the newest, the others passed over and named.")
      ->required();
  // The folder is checked during parsing, so a missing one ends the command before RunCompile
  // starts; it is not created.
  command->add_option("-o,--output", arguments->options.outputDir, "Folder to write the three files into")
      ->check(CLI::ExistingDirectory)
      ->capture_default_str();
  command->add_option("--points", arguments->options.pointlists,
                      "Pointlists, in Boss form (Boss,2:280/1049 then ,1,...) or Point/4D form (Point,1,... under "
                      "the node's line); NAME.* as for nodelists");
  // Both ends of the range are allowed: 1 and 65535 pass, 0 and 65536 are parse errors. Without
  // the option, the default that CompileOptions gives this field stands.
  command->add_option("--zone", arguments->options.defaultZone,
                      "Zone of a partial list that has no Zone line (lines before a Zone line are otherwise skipped)")
      ->check(CLI::Range(1, 65535));
  command->add_option("--down", arguments->down,
                      "list: Down nodes and points are in the index (screening then neither bounces mail to a node "
                      "that is only out of order for a while nor warns about mail from it); omit: they are left "
                      "out, so netmail to them is returned")
      ->check(CLI::IsMember({"list", "omit"}))
      ->capture_default_str();
  // With "keep", RunCompile sets keepOrphanPoints, and the summary then says "kept" instead of
  // "left out" after the number of these points.
  command->add_option("--orphan-points", arguments->orphans,
                      "Points whose boss is not listed: drop leaves them out (nothing can be routed to them), keep "
                      "lists them anyway. Either way one warning per boss")
      ->check(CLI::IsMember({"drop", "keep"}))
      ->capture_default_str();
  command->add_option("--duplicates", arguments->duplicates,
                      "When an address is listed twice: first keeps the line that comes first (nodelists in the "
                      "order given, then pointlists), last keeps the last one. Each duplicate is warned about")
      ->check(CLI::IsMember({"first", "last"}))
      ->capture_default_str();
  // Written straight into `options`, so it reaches the compiler through RunCompile's copy without
  // a translation step.
  command->add_flag("--strict", arguments->options.strict,
                    "Any skipped line, for whatever reason, stops the job with exit status 1: nothing is written "
                    "and the files already in DIR stay as they were (duplicates, points without a listed boss, Down "
                    "nodes left out and a header CRC that does not match remain warnings)");
  // Kept beside the compiler's options rather than in them, since only the warning sink in
  // RunCompile looks at it.
  command->add_flag("-q,--quiet", arguments->quiet, "Do not print the warnings (the summary counts them)");
  command->footer("See listgate-compile(1).");
  command->callback([arguments] {
    const int code = RunCompile(*arguments);
    // Thrown only for a failed compile, to make CLI11 end the parse with that exit code.
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace listgate::command
