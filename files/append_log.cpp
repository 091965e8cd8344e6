/*
 * Frames payloads as log entries, reads them back, and tracks how much of the file is whole.
 * Append and Replace both build their bytes in Entries, where Open leaves room for a header and
 * Finish fills it in, before the disk is touched. Read sets wholeBytes_ and fileBytes_, which
 * AppendEncoded compares to find a torn tail. An error from the appending write or from Sync stays
 * in failure_ and turns away both until a Replace succeeds.
 */
#include "files/append_log.h"

#include <cerrno>
#include <cstring>

#include "fidonet/fnv1a.h"
#include "fidonet/little_endian.h"
#include "files/atomic_file.h"

namespace listgate::files {
namespace {

constexpr char kMagic[4] = {'L', 'G', 'J', '1'};
// Magic, length and hash: 4 + 4 + 8 bytes.
constexpr std::size_t kEntryHeader = 16;

std::uint64_t Hash(const char* bytes, std::size_t size) { return fidonet::Fnv1a64(std::string_view(bytes, size)); }

const std::uint8_t* Unsigned(const char* at) { return reinterpret_cast<const std::uint8_t*>(at); }

std::uint64_t GetLe64(const char* at) {
  return fidonet::LoadLe32(Unsigned(at)) | (std::uint64_t{fidonet::LoadLe32(Unsigned(at + 4))} << 32);
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

AppendLog::Entries EntriesOf(const std::vector<std::string>& payloads) {
  std::size_t size = 0;
  for (const std::string& payload : payloads) size += payload.size();
  AppendLog::Entries entries(payloads.size(), size);
  for (const std::string& payload : payloads) entries.Open() += payload;
  return entries;
}

}  // namespace

AppendLog::Entries::Entries(std::size_t count, std::size_t bytes) {
  bytes_.reserve(count * kEntryHeader + bytes);  // grown instead, it would move and hold up to twice the bytes
  starts_.reserve(count);
}

// The header stays zero until Finish, as the payload's length is not known yet. The string
// answered is the whole buffer, so the caller may only append to it: starts_ holds offsets into
// what is already there. Payloads of 5 and 3 bytes get the starts 0 and 21.
std::string& AppendLog::Entries::Open() {
  starts_.push_back(bytes_.size());
  bytes_.append(kEntryHeader, '\0');
  return bytes_;
}

std::string AppendLog::Entries::Finish(int& error) && {
  error = 0;
  std::vector<std::string_view> payloads;
  payloads.reserve(starts_.size());
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    const std::size_t from = starts_[i] + kEntryHeader;
    // An entry ends where the next header starts, the last one at the end of the buffer: with
    // starts 0 and 21 in 40 bytes, the payloads run from 16 to 21 and from 37 to 40.
    const std::size_t to = i + 1 < starts_.size() ? starts_[i + 1] : bytes_.size();
    if (to - from > kMaxEntryBytes) {  // the reader would stop at it
      error = EMSGSIZE;
      return {};
    }
    payloads.emplace_back(bytes_.data() + from, to - from);
  }
  // The views point into bytes_, so the headers are filled in place and the buffer must not grow
  // before the hashes are taken.
  std::vector<std::uint64_t> hashes(payloads.size());
  fidonet::Fnv1a64Each(payloads, hashes);
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    auto* header = reinterpret_cast<std::uint8_t*>(bytes_.data() + starts_[i]);
    std::memcpy(header, kMagic, sizeof kMagic);
    fidonet::StoreLe32(header + 4, static_cast<std::uint32_t>(payloads[i].size()));
    fidonet::StoreLe32(header + 8, static_cast<std::uint32_t>(hashes[i] & 0xFFFFFFFFu));
    fidonet::StoreLe32(header + 12, static_cast<std::uint32_t>(hashes[i] >> 32));
  }
  return std::move(bytes_);
}

std::string AppendLog::Encode(const std::vector<std::string>& payloads) {
  int error = 0;
  return EntriesOf(payloads).Finish(error);
}

std::size_t AppendLog::Decode(std::string_view bytes, std::vector<std::string>& payloads) {
  std::size_t at = 0;
  // at never passes bytes.size(), so the subtractions cannot wrap. If those 40 bytes are cut to
  // 38, the second entry has 17 left, 1 behind its header where 3 are due, and the answer is 21.
  while (bytes.size() - at >= kEntryHeader) {
    const char* entry = bytes.data() + at;
    if (std::memcmp(entry, kMagic, sizeof kMagic) != 0) break;
    const std::uint32_t length = fidonet::LoadLe32(Unsigned(entry + 4));
    if (length > kMaxEntryBytes || bytes.size() - at - kEntryHeader < length) break;
    if (GetLe64(entry + 8) != Hash(entry + kEntryHeader, length)) break;
    payloads.emplace_back(entry + kEntryHeader, length);
    at += kEntryHeader + length;
  }
  return at;
}

int AppendLog::Read(std::vector<std::string>& payloads, std::string* bytes) {
  payloads.clear();
  std::string text;
  if (const int error = ReadRegularFile(path_, text); error != 0) {
    // A missing file leaves text empty: both sizes become 0, and the next append finds no tail to
    // cut.
    if (error != ENOENT) return error;
    exists_ = false;
  } else {
    exists_ = true;
  }
  surveyed_ = true;
  fileBytes_ = text.size();
  wholeBytes_ = Decode(text, payloads);
  if (bytes != nullptr) *bytes = std::move(text);
  return 0;
}

int AppendLog::Survey() {
  if (surveyed_) return 0;
  std::vector<std::string> ignored;
  return Read(ignored);
}

int AppendLog::Append(const std::vector<std::string>& payloads) { return Append(EntriesOf(payloads)); }

int AppendLog::Append(Entries entries) {
  if (failure_ != 0) return failure_;
  int error = 0;
  const std::string encoded = std::move(entries).Finish(error);
  // An entry that is too long is refused before the file is touched and leaves failure_ alone, so
  // later appends still go through.
  if (error != 0) return error;
  if (encoded.empty()) return 0;
  return AppendEncoded(encoded);
}

int AppendLog::AppendEncoded(const std::string& encoded) {
  if (const int error = Survey(); error != 0) return error;
  if (wholeBytes_ < fileBytes_) {
    // A torn tail: whatever is appended behind it would never be read.
    int error = files_.Truncate(path_, wholeBytes_);
    if (error == 0) error = files_.SyncFile(path_);
    if (error != 0) return error;  // nothing appended yet: the log is as it was
    // Set only once the cut is synced: after a failed sync the sizes still differ, and the next
    // append cuts again.
    fileBytes_ = wholeBytes_;
  }
  if (const int error = files_.Append(path_, Bytes(encoded)); error != 0) {
    failure_ = error;
    surveyed_ = false;  // part of it may be there
    return error;
  }
  wholeBytes_ += encoded.size();
  fileBytes_ = wholeBytes_;
  if (!exists_) {
    // Its name is made durable with its bytes, by the next Sync: before
    // that, nothing is promised of either.
    exists_ = true;
    folderDue_ = true;
  }
  return 0;
}

int AppendLog::Sync() {
  if (failure_ != 0) return failure_;
  if (!exists_) return 0;
  int error = files_.SyncFile(path_);
  if (error == 0 && folderDue_) error = files_.SyncDirectory(FolderOf(path_));
  if (error != 0) {
    // Kept, because a later sync may report success although the bytes this one failed to write
    // are lost.
    failure_ = error;
    return error;
  }
  folderDue_ = false;
  return 0;
}

int AppendLog::Replace(const std::vector<std::string>& payloads) { return Replace(EntriesOf(payloads)); }

int AppendLog::Replace(Entries entries) {
  int error = 0;
  const std::string encoded = std::move(entries).Finish(error);
  return error != 0 ? error : ReplaceEncoded(encoded);
}

int AppendLog::ReplaceEncoded(const std::string& encoded) {
  if (encoded.empty()) {  // no entries
    int error = files_.Unlink(path_);
    if (error == 0) error = files_.SyncDirectory(FolderOf(path_));
    // A file that is already gone counts as removed; its ENOENT also skips the folder sync.
    if (error != 0 && error != ENOENT) return error;
    surveyed_ = true;
    exists_ = false;
    folderDue_ = false;
    wholeBytes_ = fileBytes_ = 0;
    failure_ = 0;
    return 0;
  }
  if (const int error = WriteFileAtomically(files_, path_, Bytes(encoded), 0644, true); error != 0) return error;
  surveyed_ = true;
  exists_ = true;
  folderDue_ = false;
  wholeBytes_ = fileBytes_ = encoded.size();
  failure_ = 0;
  return 0;
}

}  // namespace listgate::files
