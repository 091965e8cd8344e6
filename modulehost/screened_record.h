// How the Host remembers which messages it has screened, so that each message
// is screened once across runs.
//
// Every area kind keeps one, beside its messages (the *.MSG area as
// "listgate.screened" in its folder, a JAM area as "<base>.listgate.screened"),
// an AppendLog (files/append_log.h) whose entries are lines of text:
//
//   ListGate screened 1
//   serial 6761c2f0
//   12.msg 8c4f0e2d95a1b7c3
//
// A message counts as screened when its fingerprint (what tossers never
// change: names, subject, date written, addresses, MSGID; each kind says
// which of its fields) is on record, whatever it is called now: a tool that
// renumbers the area does not make a message new, and a new message under a
// freed number has another fingerprint. The name beside it (as the area calls
// the message, without blanks) only says where it was last seen. Entries
// are appended during a run; at the end the file is rewritten whole with the
// messages that still exist.
//
// A record of the older, plain-text form (the same lines, each ended by a
// newline, in a file that starts "ListGate screened 1") is read as it was,
// its unfinished last line ignored, and rewritten in the log's form before
// anything is appended to it.
//
// The "serial" line keeps the last MSGID serial given out, so that serials
// never repeat: a new serial is max(now, last + 1).
#ifndef LISTGATE_MODULEHOST_SCREENED_RECORD_H
#define LISTGATE_MODULEHOST_SCREENED_RECORD_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "files/append_log.h"
#include "files/file_system.h"

namespace listgate::modulehost {

class ScreenedRecord {
 public:
  ScreenedRecord(std::string path, files::FileSystem& files);

  // Reads the record: 0, or the errno value of a record that exists but
  // cannot be read (then the run must not go on: every message would be
  // screened again). A missing file is an empty record. Lines that cannot be
  // read are skipped and counted in `badLines`.
  int Load(int& badLines);
  // Takes the lines of a record's text of the older, plain-text form;
  // answers how many could not be read.
  int Take(std::string_view text);
  // Takes the entries of a record in the log's form, one line each; answers
  // how many could not be read.
  int TakeEntries(const std::vector<std::string>& entries);
  // The record's lines as Compact writes them (each an entry of the log),
  // with the entries for which `keep` holds.
  std::vector<std::string> Lines(const std::function<bool(std::uint64_t)>& keep) const;
  std::uint32_t lastSerial() const { return lastSerial_; }
  std::size_t size() const { return screened_.size(); }
  const std::string& path() const { return path_; }

  bool WasScreened(std::uint64_t fingerprint) const { return screened_.count(fingerprint) != 0; }
  // 0 or the errno value of the append. With `now` false the line waits in
  // memory (its fingerprint alone) until the next Flush, NoteSerial or
  // Compact: for messages that a run killed meanwhile may screen again
  // without harm. A run that ends with Compact so writes each line once.
  int Remember(const std::string& name, std::uint64_t fingerprint, bool now = true);

  // The next MSGID serial, kept in memory; NoteSerial writes it down.
  std::uint32_t TakeSerial(std::time_t now);
  // A serial given out elsewhere (a journal of the run) is never given again.
  void RaiseSerial(std::uint32_t used) { lastSerial_ = used > lastSerial_ ? used : lastSerial_; }
  // Appends the last serial given out; 0 or an errno value.
  int NoteSerial();
  // Appends the lines waiting in memory and syncs the record; 0 or an errno
  // value. Before a change is noted done in the journal its message must be
  // on record: the next run finishes nothing noted done. Once an append has
  // failed, every later Flush fails too (its lines stay in memory, for
  // Compact): what it should have noted may be missing.
  int Flush();

  // Rewrites the record whole with the entries for which `keep(fingerprint)`
  // holds, its name durable (the folder synced). Clears a failed append.
  int Compact(const std::function<bool(std::uint64_t)>& keep);

 private:
  // Appends `lines` and what waits; 0 or an errno value.
  int AppendWaiting(std::vector<std::string> lines);
  bool TakeLine(std::string_view line);

  // The entries in the order of their fingerprints, the order of the file.
  std::vector<const std::pair<const std::uint64_t, std::string>*> Sorted() const;

  std::string path_;
  files::AppendLog log_;
  // Fingerprint -> where it was last seen. Hashed: a run adds every message
  // of the area, thousands, where a tree would chase a pointer per level.
  std::unordered_map<std::uint64_t, std::string> screened_;
  std::uint32_t lastSerial_ = 0;
  std::vector<std::uint64_t> waiting_;  // fingerprints whose lines are not appended yet
  bool plainText_ = false;  // the file is of the older form: rewritten before an append
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_SCREENED_RECORD_H
