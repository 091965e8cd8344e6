// The whole compile job: read the lists, choose what is listed, write
// NODEX.ndx, NODEX.dat and NODEX.dtp aside and put them in place.
#ifndef LISTGATE_COMPILER_COMPILE_JOB_H
#define LISTGATE_COMPILER_COMPILE_JOB_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compiler/list_choice.h"
#include "compiler/list_files.h"
#include "compiler/list_reader.h"
#include "files/file_system.h"

namespace listgate::compiler {

struct CompileOptions {
  std::string outputDir = ".";
  std::vector<std::string> nodelists;   // files, NAME.* or a folder (its NODELIST.*): see ChooseLists
  std::vector<std::string> pointlists;  // Boss or Point/4D form; files or NAME.*
  std::uint16_t defaultZone = 0;        // for partial lists without a Zone line
  bool listDown = true;                 // Down systems are listed
  bool keepOrphanPoints = false;        // points whose boss is not listed are left out
  bool lastDuplicateWins = false;       // the first of two equal addresses is kept
  bool strict = false;                  // a skipped line stops the job: nothing is written
};

// One list read, as the summary names it.
struct InputSummary {
  std::string path;
  std::optional<fidonet::CalendarDate> issued;  // the date in its first line
  CrcResult crc = CrcResult::kNoCrc;
};

struct CompileReport {
  std::vector<std::string> inputs;  // the files read, wildcards resolved
  std::vector<InputSummary> read;   // the same, with what their first lines said
  std::vector<PassedOver> passedOver;  // older issues of a list read, not read
  // The issue date of the newest list read, which the three files carry as
  // their modification time (00:00 UTC that day), so that the module's
  // MaxAge measures the age of the list; none when no list names a date
  // (the files are then dated when they were written).
  std::optional<fidonet::CalendarDate> listDate;
  std::size_t nodes = 0;            // listed systems that are not points
  std::size_t points = 0;
  std::size_t skippedLines = 0;
  std::size_t skippedBelowDamaged = 0;  // of those: below a Zone, Region, Host, Boss or node line that could not be read
  std::size_t downLeftOut = 0;
  std::size_t duplicates = 0;       // addresses listed again and dropped
  std::size_t orphanPoints = 0;     // points whose boss is not listed (left out or kept)
  std::size_t crcMismatches = 0;
  std::uint64_t datBytes = 0, dtpBytes = 0, ndxBytes = 0;
};

// Throws CompileError when a list cannot be read, nothing would be listed, a
// line was skipped under options.strict, or a file cannot be written. Up to
// the moment the three new files are complete and on the disk, a failure
// leaves the files already in outputDir untouched and no file of its own.
// Then they are renamed into place, NODEX.ndx last: a rename that fails
// there may leave a new NODEX.dat (and NODEX.dtp) beside the old index, and a
// folder that cannot be synced afterwards has the new set in place, perhaps
// not yet on the disk; screening reads only the index, the old one or the
// new one whole.
CompileReport CompileNodelists(const CompileOptions& options, const WarningSink& warn);

// The same, with the output written through `files`.
CompileReport CompileNodelists(const CompileOptions& options, const WarningSink& warn, files::FileSystem& files);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_COMPILE_JOB_H
