// Fuzz target for the reader of a *.MSG message file: the 190-byte header in
// both styles, the kludges, the dates, the text. Every file a tosser stores
// came off the network from a stranger. Whatever the bytes:
//   - reading stays inside them (the sanitizers watch);
//   - every name the module is handed ends with a NUL inside its field;
//   - a message read and written back unchanged is the same bytes;
//   - a rewrite that asks for nothing new changes no byte;
//   - a rewrite to a point leaves exactly that point in the TOPT kludge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "msgarea/kludges.h"
#include "msgarea/message_file.h"

namespace {

using namespace listgate;

template <std::size_t N>
void RequireNulInside(const char (&field)[N]) {
  if (std::memchr(field, '\0', N) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  msgarea::StoredMessage message;
  std::string reason;
  if (!msgarea::ParseStoredMessage(bytes, message, reason)) {
    if (reason.empty()) std::abort();
    return 0;
  }
  if (msgarea::SerializeStoredMessage(message) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) std::abort();

  const MessageHeader header = msgarea::ModuleHeaderOf(message, 2, 0);
  RequireNulInside(header.from);
  RequireNulInside(header.to);
  RequireNulInside(header.subject);
  msgarea::Fingerprint(message);
  msgarea::IsHighWaterRecord(message);

  // Nothing new asked: the message stays as it is.
  const msgarea::StoredMessage same = msgarea::RewriteStored(message, header.attr, header.dest.point);
  if (msgarea::SerializeStoredMessage(same) != msgarea::SerializeStoredMessage(message)) std::abort();

  // Readdressed to a point (the last byte of the input chooses it): the
  // kludges then name that point, or none for point 0.
  const std::uint16_t point = static_cast<std::uint16_t>(data[size - 1] % 4);
  const msgarea::StoredMessage moved = msgarea::RewriteStored(message, header.attr, point);
  if (msgarea::ReadKludges(moved.text).toPoint != point) std::abort();
  return 0;
}
