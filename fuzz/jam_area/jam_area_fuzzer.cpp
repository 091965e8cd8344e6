// Fuzz target for the JAM netmail area as a dry run reads it: the base's four
// files and the journal beside it, from any bytes (jam_input.h says how they
// are split). Whatever the bytes:
//   - a dry run hands on messages whose names and subject end inside their
//     fields and whose text has no NUL, and changes no byte of the base;
//   - every header the index points at, once decoded, encodes back to the
//     very bytes it was read from.
// What a real run makes of the same bytes (tidying the base, finishing the
// journal) is fuzz/jam_repair's: each of the two costs about what the other
// does, and apart each input runs twice as fast.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "files/file_system.h"
#include "jam/jam_area.h"
#include "jam_input.h"

namespace {

using listgate::fuzzing::BaseFiles;
using listgate::fuzzing::JamScratch;
using listgate::fuzzing::Require;

bool TerminatedWithin(const char* field, std::size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void ReadAsADryRun(JamScratch& scratch) {
  listgate::files::PosixFileSystem files;
  listgate::jam::JamArea area(scratch.base, 2, files, &scratch.ops, [](char, const std::string&) {});
  std::string reason;
  if (!area.Open(true, reason)) return;
  std::size_t count = 0;
  if (!area.Snapshot(count, reason)) return;
  for (std::size_t i = 0; i < count; ++i) {
    listgate::modulehost::AreaMessage message;
    if (!area.Read(i, message, reason)) continue;
    Require(TerminatedWithin(message.header.from, sizeof message.header.from));
    Require(TerminatedWithin(message.header.to, sizeof message.header.to));
    Require(TerminatedWithin(message.header.subject, sizeof message.header.subject));
    Require(message.text.find('\0') == std::string::npos);
    (void)area.WasScreened(message);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  JamScratch& scratch = listgate::fuzzing::TheJamScratch("jam_area");
  listgate::fuzzing::LoadInput(scratch, data, size);
  const BaseFiles& files = scratch.files;
  const BaseFiles before = files;
  ReadAsADryRun(scratch);
  Require(files.jhr == before.jhr && files.jdt == before.jdt && files.jdx == before.jdx);
  listgate::fuzzing::CheckHeadersEncodeBack(files);
  return 0;
}
