// A journal of intents: what a run is about to do, written and synced before
// it does it, so that the next run can finish what a killed or failed run
// began instead of doing it again.
//
// The file is a row of entries, each whole or ignored:
//
//   off  size  field
//     0     4  "LGJ1"
//     4     4  payload length, little-endian
//     8     8  FNV-1a of the payload, little-endian
//    16     n  payload (the caller's bytes)
//
// An entry that a crash cut short, or whose bytes do not match their hash,
// ends the journal where it stands: what follows it was never acknowledged.
#ifndef LISTGATE_FILES_INTENT_JOURNAL_H
#define LISTGATE_FILES_INTENT_JOURNAL_H

#include <string>
#include <vector>

#include "files/file_system.h"

namespace listgate::files {

class IntentJournal {
 public:
  // `files` must outlive the journal.
  IntentJournal(std::string path, FileSystem& files) : path_(std::move(path)), files_(files) {}

  // The payloads of the whole entries, in order: 0, or the errno value of a
  // journal that exists but cannot be read. A missing journal is empty.
  int Load(std::vector<std::string>& payloads) const;

  // Appends the entries; with `sync`, they are on the disk when this answers 0.
  int Append(const std::vector<std::string>& payloads, bool sync);

  // The journal afterwards holds exactly these entries, replaced whole; with
  // none, it is removed.
  int Replace(const std::vector<std::string>& payloads);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  FileSystem& files_;
};

}  // namespace listgate::files

#endif  // LISTGATE_FILES_INTENT_JOURNAL_H
