/*
 * Stores payloads in one file as back-to-back entries, each with a header that carries its length
 * and hash. Append and Replace lay the entries out through Encode and pass the bytes on for
 * writing; Load walks the file from its start and checks each header against what follows it. As
 * an entry's place is known only from the lengths before it, nothing after the first bad entry is
 * reached.
 */
#include "files/intent_journal.h"

#include <cerrno>
#include <cstring>

#include "fidonet/fnv1a.h"
#include "fidonet/little_endian.h"
#include "files/atomic_file.h"
#include "files/file_system.h"

namespace listgate::files {
namespace {

constexpr char kMagic[4] = {'L', 'G', 'J', '1'};
// Magic 4, length 4, hash 8 bytes: Encode and Load both rely on this layout.
constexpr std::size_t kEntryHeader = 16;
// No entry the run writes comes near this; a larger length is damage.
constexpr std::uint32_t kMaxPayload = 64u * 1024 * 1024;

std::uint64_t Hash(const char* bytes, std::size_t size) { return fidonet::Fnv1a64(std::string_view(bytes, size)); }

const std::uint8_t* Unsigned(const char* at) { return reinterpret_cast<const std::uint8_t*>(at); }

void PutLe32(std::string& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  fidonet::StoreLe32(bytes, value);
  out.append(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void PutLe64(std::string& out, std::uint64_t value) {
  PutLe32(out, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
  PutLe32(out, static_cast<std::uint32_t>(value >> 32));
}

std::uint64_t GetLe64(const char* at) {
  return fidonet::LoadLe32(Unsigned(at)) | (std::uint64_t{fidonet::LoadLe32(Unsigned(at + 4))} << 32);
}

std::string Encode(const std::vector<std::string>& payloads) {
  std::string out;
  for (const std::string& payload : payloads) {
    out.append(kMagic, sizeof kMagic);
    PutLe32(out, static_cast<std::uint32_t>(payload.size()));
    PutLe64(out, Hash(payload.data(), payload.size()));
    out += payload;
  }
  return out;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

int IntentJournal::Load(std::vector<std::string>& payloads) const {
  payloads.clear();
  std::string text;
  if (const int error = ReadRegularFile(path_, text); error != 0) return error == ENOENT ? 0 : error;
  std::size_t at = 0;
  while (text.size() - at >= kEntryHeader) {
    const char* entry = text.data() + at;
    if (std::memcmp(entry, kMagic, sizeof kMagic) != 0) break;
    const std::uint32_t length = fidonet::LoadLe32(Unsigned(entry + 4));
    // The loop condition guarantees a whole header here, so the subtraction cannot wrap. With 50
    // bytes left and a length of 40, only 34 follow the header: the entry is cut short and the
    // walk ends.
    if (length > kMaxPayload || text.size() - at - kEntryHeader < length) break;
    if (GetLe64(entry + 8) != Hash(entry + kEntryHeader, length)) break;
    payloads.emplace_back(entry + kEntryHeader, length);
    at += kEntryHeader + length;
  }
  // Damage is no error: the caller gets 0 and the whole entries before it.
  return 0;
}

int IntentJournal::Append(const std::vector<std::string>& payloads, bool sync) {
  if (payloads.empty()) return 0;
  if (const int error = files_.Append(path_, Bytes(Encode(payloads))); error != 0) return error;
  return sync ? files_.SyncFile(path_) : 0;
}

int IntentJournal::Replace(const std::vector<std::string>& payloads) {
  if (payloads.empty()) {
    // A journal that is already gone counts as removed.
    const int error = files_.Unlink(path_);
    return error == ENOENT ? 0 : error;
  }
  return WriteFileAtomically(files_, path_, Bytes(Encode(payloads)), 0644, true);
}

}  // namespace listgate::files
