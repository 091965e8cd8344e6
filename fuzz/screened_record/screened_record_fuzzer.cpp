// Fuzz target for the reader of the record of screened messages
// (listgate.screened), in both its forms: the older plain text and the
// entries of the log. Whatever the bytes, reading them stays inside them, and
// what it took survives being written and read again unchanged: the same
// fingerprints, the same last serial.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "files/append_log.h"
#include "files/file_system.h"
#include "modulehost/screened_record.h"

namespace {

void ExpectRoundTrip(const listgate::modulehost::ScreenedRecord& first) {
  listgate::files::PosixFileSystem files;  // never used: nothing is read or written
  const auto all = [](std::uint64_t) { return true; };
  const std::vector<std::string> written = first.Lines(all);
  listgate::modulehost::ScreenedRecord second("/nonexistent/listgate.screened", files);
  std::vector<std::string> entries;
  const std::string bytes = listgate::files::AppendLog::Encode(written);
  if (listgate::files::AppendLog::Decode(bytes, entries) != bytes.size()) std::abort();
  if (second.TakeEntries(entries) != 0) std::abort();
  if (second.size() != first.size() || second.lastSerial() != first.lastSerial()) std::abort();
  if (second.Lines(all) != written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  listgate::files::PosixFileSystem files;  // never used: nothing is read or written
  listgate::modulehost::ScreenedRecord plain("/nonexistent/listgate.screened", files);
  plain.Take(bytes);
  ExpectRoundTrip(plain);

  std::vector<std::string> entries;
  if (listgate::files::AppendLog::Decode(bytes, entries) > size) std::abort();
  listgate::modulehost::ScreenedRecord logged("/nonexistent/listgate.screened", files);
  logged.TakeEntries(entries);
  ExpectRoundTrip(logged);
  return 0;
}
