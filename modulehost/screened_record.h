// How the Host remembers which messages it has screened, so that each message
// is screened once across runs.
//
// Every area kind keeps one, beside its messages (the *.MSG area as
// "listgate.screened" in its folder, a JAM area as "<base>.listgate.screened"),
// a text file:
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
// the message, without blanks) only says where it was last seen. Lines
// are appended during a run; at the end the file is rewritten whole with the
// messages that still exist.
//
// The "serial" line keeps the last MSGID serial given out, so that serials
// never repeat: a new serial is max(now, last + 1).
#ifndef LISTGATE_MODULEHOST_SCREENED_RECORD_H
#define LISTGATE_MODULEHOST_SCREENED_RECORD_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>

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
  // Takes the lines of a record's text, as Load does with the file's;
  // answers how many could not be read.
  int Take(std::string_view text);
  // The record as Compact writes it, with the entries for which `keep` holds.
  std::string Text(const std::function<bool(std::uint64_t)>& keep) const;
  std::uint32_t lastSerial() const { return lastSerial_; }
  std::size_t size() const { return screened_.size(); }
  const std::string& path() const { return path_; }

  bool WasScreened(std::uint64_t fingerprint) const { return screened_.count(fingerprint) != 0; }
  // 0 or the errno value of the append. With `now` false the line may wait
  // in memory (up to 64 KiB) and go out with the next one: for messages that
  // a run killed meanwhile may screen again without harm.
  int Remember(const std::string& name, std::uint64_t fingerprint, bool now = true);

  // The next MSGID serial, kept in memory; NoteSerial writes it down.
  std::uint32_t TakeSerial(std::time_t now);
  // A serial given out elsewhere (a journal of the run) is never given again.
  void RaiseSerial(std::uint32_t used) { lastSerial_ = used > lastSerial_ ? used : lastSerial_; }
  // Appends the last serial given out; 0 or an errno value.
  int NoteSerial();
  // Appends the lines waiting in memory and syncs the record; 0 or an errno
  // value. Before a change is noted done in the journal its message must be
  // on record: the next run finishes nothing noted done.
  int Flush();

  // Rewrites the record whole with the entries for which `keep(fingerprint)`
  // holds; with `syncFolder` the new record's name is durable too.
  int Compact(const std::function<bool(std::uint64_t)>& keep, bool syncFolder);

 private:
  std::string path_;
  files::FileSystem& files_;
  std::map<std::uint64_t, std::string> screened_;  // fingerprint -> where it was last seen
  std::uint32_t lastSerial_ = 0;
  std::string waiting_;
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_SCREENED_RECORD_H
