// Fuzz target for the reader of the journal of intents (<area>.listgate.journal):
// whatever the bytes, a torn or damaged journal, reading stays inside them
// and answers whole entries only; an intent the next run would finish is
// read whole, with every notice it was written with, or not at all (never an
// action without its notice); and what was read survives being written and
// read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/append_log.h"
#include "modulehost/change_intent.h"

using listgate::files::AppendLog;
using listgate::modulehost::ChangeIntent;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> entries;
  const std::size_t whole = AppendLog::Decode(bytes, entries);
  if (whole > size) std::abort();
  // The whole entries alone read as the same entries.
  std::vector<std::string> again;
  if (AppendLog::Decode(bytes.substr(0, whole), again) != whole || again != entries) std::abort();
  if (AppendLog::Encode(entries) != bytes.substr(0, whole)) std::abort();

  std::uint64_t highest = 0;
  const std::vector<ChangeIntent> pending = listgate::modulehost::PendingIntents(entries, highest);
  const std::set<std::string> written(entries.begin(), entries.end());
  for (const ChangeIntent& intent : pending) {
    if (intent.id > highest) std::abort();
    // Encoded again, the intent is an entry of the journal byte for byte:
    // nothing of it (no notice) was lost or made up in the reading.
    if (written.count(listgate::modulehost::EncodeIntent(intent)) == 0) std::abort();
  }
  return 0;
}
