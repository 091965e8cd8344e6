// How the Host remembers which messages it has screened, so that each message
// is screened once across runs.
//
// The record is a text file in the netmail directory, "listgate.screened":
//
//   ListGate screened 1
//   serial 6761c2f0
//   12.msg 8c4f0e2d95a1b7c3
//
// A message counts as screened when its file name and its fingerprint (names,
// subject, DateTime, net/node numbers, MSGID: what tossers never change) are
// both on record. A tosser changing its attributes keeps it screened; a new
// message that reuses a freed number has another fingerprint and is screened.
// During a run, lines are appended as messages are handled, so that a killed
// run loses nothing it did; at the end the file is rewritten whole (temporary
// file, rename) with only the messages that still exist.
//
// The "serial" line keeps the last MSGID serial given out, so that serials
// never repeat: a new serial is max(now, last + 1).
#ifndef LISTGATE_MSGAREA_SCREENED_RECORD_H
#define LISTGATE_MSGAREA_SCREENED_RECORD_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <string>

#include "files/file_system.h"

namespace listgate::msgarea {

inline constexpr const char* kScreenedRecordName = "listgate.screened";

class ScreenedRecord {
 public:
  ScreenedRecord(std::string path, files::FileSystem& files);

  // Reads the record: 0, or the errno value of a record that exists but
  // cannot be read (then the run must not go on: every message would be
  // screened again). A missing file is an empty record. Lines that cannot be
  // read are skipped and counted in `badLines`.
  int Load(int& badLines);

  bool WasScreened(const std::string& name, std::uint64_t fingerprint) const;
  // 0 or the errno value of the append. With `now` false the line may wait
  // in memory (up to 64 KiB) and go out with the next one: for messages the
  // module left alone, which a killed run may screen again without harm.
  int Remember(const std::string& name, std::uint64_t fingerprint, bool now = true);
  // The next MSGID serial; 0 or an errno value.
  int NextSerial(std::time_t now, std::uint32_t& serial);
  // Rewrites the record whole with the entries for which `exists` holds.
  int Compact(const std::function<bool(const std::string&)>& exists);

 private:
  std::string path_;
  files::FileSystem& files_;
  std::map<std::string, std::uint64_t> screened_;
  std::uint32_t lastSerial_ = 0;
  std::string waiting_;
};

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_SCREENED_RECORD_H
