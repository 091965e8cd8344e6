// Fuzz target for the JAM netmail area as a run reads and repairs it. The
// input is the base's four files and the journal beside it, split by a small
// header of lengths so that a mutation of one file leaves the others where
// they were:
//
//   off  size  field
//     0     4  length of .jhr, little-endian
//     4     4  length of .jdt
//     8     4  length of .jdx
//    12     4  length of .jlr
//    16     n  those files' bytes in that order (each cut to what is left),
//              then the rest: <base>.listgate.journal
//
// The base is served from memory (memory_base_ops.h); the journal and the
// record of screened messages are real files in a folder made once per
// process (on /dev/shm where there is one), since the run reads them by name.
//
// Whatever the bytes:
//   - a dry run hands on messages whose names and subject end inside their
//     fields and whose text has no NUL, and changes no byte of the base;
//   - every header the index points at, once decoded, encodes back to the
//     very bytes it was read from;
//   - a real run then opens the base (tidying it, finishing the changes the
//     journal holds) and finishes without a fault, and every header the
//     tidied base's index points at still encodes back to its bytes.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"
#include "jam/jam_area.h"
#include "jam/jam_files.h"
#include "jam/jam_records.h"
#include "jam/message_base.h"
#include "memory_base_ops.h"

namespace {

using namespace listgate::jam;
using listgate::fuzzing::MemoryBaseOps;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The base's files as the input gives them.
struct BaseFiles {
  std::string jhr, jdt, jdx, jlr;
};

// The base's path without extension, in a folder made once per process, and
// the memory its three files are served from.
struct Scratch {
  std::string folder;
  std::string base;
  BaseFiles files;
  MemoryBaseOps ops;
};

ino_t MakeEmpty(const std::string& path) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).flush();
  struct stat status {};
  Require(::stat(path.c_str(), &status) == 0);
  return status.st_ino;
}

Scratch& TheScratch() {
  static Scratch* scratch = [] {
    auto* made = new Scratch;
    const char* shm = "/dev/shm";
    made->folder = (std::filesystem::is_directory(shm) ? std::string(shm) : std::filesystem::temp_directory_path().string()) +
                   "/jam_area_fuzz.XXXXXX";
    Require(::mkdtemp(made->folder.data()) != nullptr);
    made->base = made->folder + "/netmail";
    made->ops.Serve(MakeEmpty(HeaderFileName(made->base)), made->files.jhr);
    made->ops.Serve(MakeEmpty(TextFileName(made->base)), made->files.jdt);
    made->ops.Serve(MakeEmpty(IndexFileName(made->base)), made->files.jdx);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TheScratch().folder, ignored);
    });
    return made;
  }();
  return *scratch;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(static_cast<bool>(out));
}

// Takes the next little-endian u32 length of the header.
std::uint32_t TakeLength(std::string_view& input) {
  std::uint32_t length = 0;
  for (int i = 0; i < 4 && !input.empty(); ++i) {
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(input.front())) << (8 * i);
    input.remove_prefix(1);
  }
  return length;
}

// Takes `length` bytes (or what is left).
std::string_view TakeBytes(std::string_view& input, std::uint32_t length) {
  const std::string_view part = input.substr(0, length);
  input.remove_prefix(part.size());
  return part;
}

bool TerminatedWithin(const char* field, std::size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void ReadAsADryRun(Scratch& scratch) {
  listgate::files::PosixFileSystem files;
  JamArea area(scratch.base, 2, files, &scratch.ops, [](char, const std::string&) {});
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

void OpenForReal(Scratch& scratch) {
  listgate::files::PosixFileSystem files;
  JamArea area(scratch.base, 2, files, &scratch.ops, [](char, const std::string&) {});
  std::string reason;
  if (!area.Open(false, reason)) return;
  std::size_t count = 0;
  (void)area.Snapshot(count, reason);
  (void)area.EndRun();
}

void CheckHeadersEncodeBack(Scratch& scratch) {
  std::unique_ptr<MessageBase> opened;
  if (!MessageBase::Open(scratch.base, MessageBase::Access::kReadOnly, opened, &scratch.ops).ok()) return;
  std::vector<IndexEntry> entries;
  if (!opened->ListMessages(entries).ok()) return;
  const std::string& jhr = scratch.files.jhr;
  for (const IndexEntry& entry : entries) {
    HeaderRecord header;
    if (!opened->ReadHeader(entry, header).ok()) continue;
    const std::vector<std::uint8_t> encoded = EncodeHeaderRecord(header);
    Require(entry.record.hdrOffset <= jhr.size() && encoded.size() <= jhr.size() - entry.record.hdrOffset);
    Require(std::memcmp(encoded.data(), jhr.data() + entry.record.hdrOffset, encoded.size()) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::uint32_t lengths[4];
  for (std::uint32_t& length : lengths) length = TakeLength(input);
  Scratch& scratch = TheScratch();
  BaseFiles& files = scratch.files;
  files.jhr = TakeBytes(input, lengths[0]);
  files.jdt = TakeBytes(input, lengths[1]);
  files.jdx = TakeBytes(input, lengths[2]);
  files.jlr = TakeBytes(input, lengths[3]);  // never read by a run; kept so seeds hold whole bases
  scratch.ops.ForgetDescriptors();
  WriteFile(scratch.base + kJournalSuffix, input);
  ::unlink((scratch.base + kScreenedRecordSuffix).c_str());

  const BaseFiles before = files;
  ReadAsADryRun(scratch);
  Require(files.jhr == before.jhr && files.jdt == before.jdt && files.jdx == before.jdx);
  CheckHeadersEncodeBack(scratch);

  OpenForReal(scratch);
  // A real run that changed nothing leaves the headers checked above.
  if (files.jhr != before.jhr || files.jdx != before.jdx) CheckHeadersEncodeBack(scratch);
  return 0;
}
