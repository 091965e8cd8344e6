// Fuzz target for the JAM netmail area as a real run opens and repairs it:
// the base's four files and the journal beside it, from any bytes, split as
// fuzz/jam_area/jam_input.h says (the two targets share their inputs).
// Whatever the bytes, a real run opens the base (tidying it, finishing the
// changes the journal holds) and ends without a fault, and every header the
// base's index points at, before and after, encodes back to its bytes.
//
// This target is slower than its reading half (fuzz/jam_area): a real run
// writes the record of screened messages and finishes the journal through
// the files a run reads by name again, so they are real files (in memory,
// on /dev/shm), as the run's own tidying and sweeping of the folder are.
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/file_system.h"
#include "jam/jam_area.h"
#include "jam_input.h"

namespace {

using listgate::fuzzing::BaseFiles;
using listgate::fuzzing::JamScratch;

void OpenForReal(JamScratch& scratch) {
  listgate::files::PosixFileSystem files;
  listgate::jam::JamArea area(scratch.base, 2, files, &scratch.ops, [](char, const std::string&) {});
  std::string reason;
  if (!area.Open(false, reason)) return;
  std::size_t count = 0;
  (void)area.Snapshot(count, reason);
  (void)area.EndRun();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JamScratch& scratch = listgate::fuzzing::TheJamScratch("jam_repair");
  listgate::fuzzing::LoadInput(scratch, data, size);
  const BaseFiles& files = scratch.files;
  listgate::fuzzing::CheckHeadersEncodeBack(files);
  const BaseFiles before = files;
  OpenForReal(scratch);
  // A real run that changed nothing leaves the headers checked above.
  if (files.jhr != before.jhr || files.jdx != before.jdx) listgate::fuzzing::CheckHeadersEncodeBack(files);
  return 0;
}
