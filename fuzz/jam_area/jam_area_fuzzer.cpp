// Fuzz target for the JAM netmail area as a dry run reads it. The input is
// split into the base's .jhr, .jdx and .jdt and the journal beside it:
//
//   u32 LE length of .jhr, u32 LE length of .jdx, u32 LE length of .jdt,
//   then those bytes in that order (each cut to what is left), the rest the
//   journal.
//
// The files are written into a scratch folder and the area is opened, listed
// and read through the code a run uses. Whatever the bytes, every message
// handed on has its names and subject terminated inside their fields and a
// text without NUL; and every header the index points at, once decoded,
// encodes back to the very bytes it was read from.
#include <stdlib.h>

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
#include "jam/jam_records.h"
#include "jam/message_base.h"

namespace {

using namespace listgate::jam;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The base's path without extension, in a folder made once per process.
const std::string& BasePath() {
  static const std::string path = [] {
    const char* shm = "/dev/shm";
    std::string folder = (std::filesystem::is_directory(shm) ? std::string(shm) : std::filesystem::temp_directory_path().string()) +
                         "/jam_area_fuzz.XXXXXX";
    Require(::mkdtemp(folder.data()) != nullptr);
    static std::string made;
    made = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(made, ignored);
    });
    return folder + "/netmail";
  }();
  return path;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  Require(static_cast<bool>(out));
}

// Takes a little-endian u32 length and then that many bytes (or what is left).
std::string_view TakePart(std::string_view& input) {
  std::uint32_t length = 0;
  for (int i = 0; i < 4 && !input.empty(); ++i) {
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(input.front())) << (8 * i);
    input.remove_prefix(1);
  }
  const std::string_view part = input.substr(0, length);
  input.remove_prefix(part.size());
  return part;
}

bool TerminatedWithin(const char* field, std::size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void ReadAsADryRun(const std::string& base) {
  listgate::files::PosixFileSystem files;
  JamArea area(base, 2, files, nullptr, [](char, const std::string&) {});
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

void CheckHeadersEncodeBack(const std::string& base, std::string_view jhr) {
  std::unique_ptr<MessageBase> opened;
  if (!MessageBase::Open(base, MessageBase::Access::kReadOnly, opened).ok()) return;
  std::vector<IndexEntry> entries;
  if (!opened->ListMessages(entries).ok()) return;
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
  const std::string_view jhr = TakePart(input);
  const std::string_view jdx = TakePart(input);
  const std::string_view jdt = TakePart(input);
  const std::string& base = BasePath();
  WriteFile(base + ".jhr", jhr);
  WriteFile(base + ".jdx", jdx);
  WriteFile(base + ".jdt", jdt);
  WriteFile(base + kJournalSuffix, input);
  ReadAsADryRun(base);
  CheckHeadersEncodeBack(base, jhr);
  return 0;
}
