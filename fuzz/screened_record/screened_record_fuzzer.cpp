// Fuzz target for the reader of the record of screened messages
// (listgate.screened). Whatever the text, reading it stays inside it, and
// what it took survives being written and read again unchanged: the same
// fingerprints, the same last serial.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/file_system.h"
#include "modulehost/screened_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  listgate::files::PosixFileSystem files;  // never used: nothing is read or written
  listgate::modulehost::ScreenedRecord first("/nonexistent/listgate.screened", files);
  first.Take(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto all = [](std::uint64_t) { return true; };
  const std::string written = first.Text(all);

  listgate::modulehost::ScreenedRecord second("/nonexistent/listgate.screened", files);
  if (second.Take(written) != 0) std::abort();
  if (second.size() != first.size() || second.lastSerial() != first.lastSerial()) std::abort();
  if (second.Text(all) != written) std::abort();
  return 0;
}
