// One append-only log, for every journal and record the tools keep beside the
// files that matter: a row of entries, each whole or ignored.
//
//   off  size  field
//     0     4  "LGJ1"
//     4     4  payload length, little-endian, at most kMaxEntryBytes
//     8     8  FNV-1a of the payload, little-endian
//    16     n  payload (the caller's bytes)
//
// Reading stops at the first entry that is short, too long or whose bytes do
// not match their hash, and knows how far the whole entries go: what follows
// was never acknowledged. The writer never appends after such damage: the
// first append cuts the file back to its whole entries and syncs that first.
// An append that fails may leave part of its bytes behind: the log then
// refuses every later append and sync with the same error (what was noted
// since the last sync may be missing), until Replace writes it whole again.
// Removing the file syncs its folder; a file an append creates has its
// folder synced by the first Sync, with its bytes.
//
// Not safe for two writers at once: the caller holds the area's lock.
#ifndef LISTGATE_FILES_APPEND_LOG_H
#define LISTGATE_FILES_APPEND_LOG_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_system.h"

namespace listgate::files {

class AppendLog {
 public:
  // No entry the tools write comes near this; a larger length is damage, and
  // an entry longer than this is refused when written (EMSGSIZE).
  static constexpr std::uint32_t kMaxEntryBytes = 64u * 1024 * 1024;

  // `files` must outlive the log.
  AppendLog(std::string path, FileSystem& files) : path_(std::move(path)), files_(files) {}

  // The payloads of the whole entries, in order: 0, or the errno value of a
  // log that exists but cannot be read. A missing log is empty. With `bytes`,
  // the whole file as it was read (for a file of an older format).
  int Read(std::vector<std::string>& payloads, std::string* bytes = nullptr);

  // Entries in the log's format, each payload written straight into its
  // place, for a writer whose payloads are made only to be logged: Open an
  // entry and append its payload to the string it answers, which ends it at
  // the next Open or at Finish.
  class Entries {
   public:
    // `bytes`: what the payloads will take, all told (room is made for it).
    Entries(std::size_t count, std::size_t bytes);
    std::string& Open();
    // Every entry's length and hash filled in: the bytes to append; empty,
    // with the error EMSGSIZE, if an entry is longer than the reader takes.
    std::string Finish(int& error) &&;

   private:
    std::string bytes_;
    std::vector<std::size_t> starts_;  // of each entry's header
  };

  // Appends the entries (no sync): a torn tail the log has is cut off and
  // synced first.
  int Append(const std::vector<std::string>& payloads);
  int Append(Entries entries);
  // What was appended is on the disk, and so is the name of a file an
  // append created; the failure of an earlier append.
  int Sync();

  // The log afterwards holds exactly these entries, replaced whole, and the
  // folder is synced; with none, the file is removed. Clears a failure.
  int Replace(const std::vector<std::string>& payloads);
  int Replace(Entries entries);

  // 0, or the error of the append that fails every later append and sync.
  int failure() const { return failure_; }
  const std::string& path() const { return path_; }

  // The entries in the log's format; empty if one is longer than the reader
  // takes.
  static std::string Encode(const std::vector<std::string>& payloads);
  // The payloads of the whole entries at the start of `bytes`; answers how
  // many bytes they take.
  static std::size_t Decode(std::string_view bytes, std::vector<std::string>& payloads);

 private:
  // Reads the file to learn how far its whole entries go, unless known.
  int Survey();
  // Appends entries already in the log's format; replaces the log with them.
  int AppendEncoded(const std::string& encoded);
  int ReplaceEncoded(const std::string& encoded);

  std::string path_;
  FileSystem& files_;
  bool surveyed_ = false;
  bool exists_ = false;
  bool folderDue_ = false;  // created by an append, its folder not synced since
  std::uint64_t wholeBytes_ = 0;  // what the whole entries take
  std::uint64_t fileBytes_ = 0;   // what the file holds
  int failure_ = 0;
};

}  // namespace listgate::files

#endif  // LISTGATE_FILES_APPEND_LOG_H
