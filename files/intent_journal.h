// A journal of intents: what a run is about to do, written and synced before
// it does it, so that the next run can finish what a killed or failed run
// began instead of doing it again. An AppendLog (files/append_log.h): each
// entry whole or ignored, a torn tail cut off before anything is appended.
#ifndef LISTGATE_FILES_INTENT_JOURNAL_H
#define LISTGATE_FILES_INTENT_JOURNAL_H

#include <string>
#include <vector>

#include "files/append_log.h"
#include "files/file_system.h"

namespace listgate::files {

class IntentJournal {
 public:
  // `files` must outlive the journal.
  IntentJournal(std::string path, FileSystem& files) : log_(std::move(path), files) {}

  // The payloads of the whole entries, in order: 0, or the errno value of a
  // journal that exists but cannot be read. A missing journal is empty.
  int Load(std::vector<std::string>& payloads) { return log_.Read(payloads); }

  // Appends the entries; with `sync`, they are on the disk when this answers
  // 0. After a failed append every later one fails too.
  int Append(const std::vector<std::string>& payloads, bool sync) {
    if (const int error = log_.Append(payloads); error != 0) return error;
    return sync ? log_.Sync() : 0;
  }
  // The same, for entries made in place (AppendLog::Entries).
  int Append(AppendLog::Entries entries, bool sync) {
    if (const int error = log_.Append(std::move(entries)); error != 0) return error;
    return sync ? log_.Sync() : 0;
  }

  // What was appended is on the disk (AppendLog::Sync).
  int Sync() { return log_.Sync(); }

  // The journal afterwards holds exactly these entries, replaced whole; with
  // none, it is removed.
  int Replace(const std::vector<std::string>& payloads) { return log_.Replace(payloads); }

  const std::string& path() const { return log_.path(); }

 private:
  AppendLog log_;
};

}  // namespace listgate::files

#endif  // LISTGATE_FILES_INTENT_JOURNAL_H
