/*
 * Unpacks the first regular file of an archive, on disk or in memory, into a string through
 * libarchive. Both entry points open a fresh reader and pass it to FirstRegularFile, which skips
 * other entries and then reads the data block by block. A refusal comes back as an Unpacked with
 * ok false and the reason in error.
 */
#include "update/archive_member.h"

#include <archive.h>
#include <archive_entry.h>

#include <cstdint>
#include <memory>
#include <span>

namespace listgate::update {
namespace {

// archive_read_free also closes a reader that is still open, so the early returns need no cleanup
// of their own.
struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

Unpacked Refused(std::string error) {
  Unpacked result;
  result.error = std::move(error);
  return result;
}

// The library returns null when it has set no message, and a std::string must not be built from
// null.
std::string ErrorOf(archive* a) {
  const char* text = archive_error_string(a);
  return text != nullptr ? text : "damaged archive";
}

// A reader for every format and filter the library knows, not opened yet.
std::unique_ptr<archive, ArchiveCloser> NewReader() {
  std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
  if (reader) {
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_all(reader.get());
  }
  return reader;
}

// The first regular file of the opened archive `a`.
Unpacked FirstRegularFile(archive* a) {
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) return Refused("no file in the archive");
    // Failures rank below ARCHIVE_WARN; an entry that comes with a mere warning is still used.
    if (status < ARCHIVE_WARN) return Refused(ErrorOf(a));
    if (archive_entry_filetype(entry) == AE_IFREG) break;
  }
  Unpacked result;
  const char* name = archive_entry_pathname(entry);
  result.name = name != nullptr ? name : "";
  char buffer[1 << 16];
  for (;;) {
    const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
    if (got == 0) break;
    // Stricter than for headers: any negative result refuses the file, a warning included.
    if (got < 0) return Refused(result.name + ": " + ErrorOf(a));
    // Tested before the append, on the bytes really unpacked, so a file of exactly
    // kMaxUnpackedSize still passes.
    if (result.bytes.size() + static_cast<std::size_t>(got) > kMaxUnpackedSize) {
      return Refused(result.name + ": larger than " + std::to_string(kMaxUnpackedSize >> 20) + " MiB");
    }
    result.bytes.append(buffer, static_cast<std::size_t>(got));
  }
  result.ok = true;
  return result;
}

}  // namespace

Unpacked UnpackSingleFile(const std::string& path) {
  const auto reader = NewReader();
  if (!reader) return Refused("out of memory");
  if (archive_read_open_filename(reader.get(), path.c_str(), 1 << 16) != ARCHIVE_OK) return Refused(ErrorOf(reader.get()));
  return FirstRegularFile(reader.get());
}

Unpacked UnpackSingleFile(std::span<const std::uint8_t> bytes) {
  const auto reader = NewReader();
  if (!reader) return Refused("out of memory");
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) return Refused(ErrorOf(reader.get()));
  return FirstRegularFile(reader.get());
}

}  // namespace listgate::update
