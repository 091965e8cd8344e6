// The *.MSG netmail area as the Host's run uses it (modulehost/area.h): the
// folder of message files, the record of what was screened, and the journal
// of what a run is about to change.
//
// A batch of changes is carried out in this order, so that a run killed or
// failing anywhere leaves nothing the next run cannot finish:
//   1. every change that stores a notice or touches a message goes into the
//      journal ("listgate.journal"), notices in full, and the journal is synced;
//   2. the notices and the rewritten messages are written under temporary
//      names, and their data synced together, once;
//   3. the notices take their numbers, messages are rewritten (renamed into
//      place, or their attribute word set where it stands when that is all
//      that changes) or deleted, and the file system synced;
//   4. the record of screened messages notes the messages, synced, and only
//      then the journal notes the changes as done (a run killed in between
//      finishes nothing twice: the record knows the messages).
// The next run finds a change in the journal that is not done and finishes
// it: stores each of its notices that no message of the area carries (by
// MSGID), then carries out the action on its message (found by fingerprint),
// unless it shows already.
#ifndef LISTGATE_MSGAREA_MSG_AREA_H
#define LISTGATE_MSGAREA_MSG_AREA_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "modulehost/area.h"
#include "modulehost/change_book.h"
#include "modulehost/change_intent.h"
#include "msgarea/netmail_area.h"

namespace listgate::msgarea {

inline constexpr const char* kJournalName = "listgate.journal";
inline constexpr const char* kScreenedRecordName = "listgate.screened";

class MsgArea final : public modulehost::Area {
 public:
  // `ourZone` is the zone of addresses whose message carries no INTL line.
  // `files` must outlive the object.
  MsgArea(const std::string& directory, std::uint16_t ourZone, files::FileSystem& files, modulehost::AreaLog log);

  bool Open(bool dryRun, std::string& reason) override;
  bool Snapshot(std::size_t& count, std::string& reason) override;
  bool Read(std::size_t index, modulehost::AreaMessage& message, std::string& reason) override;
  bool WasScreened(const modulehost::AreaMessage& message) const override;
  void Stage(modulehost::Change change) override;
  std::vector<modulehost::ChangeResult> Commit() override;
  std::size_t StagedBytes() const override { return stagedBytes_; }
  std::size_t MaxNoticeSize() const override { return kMaxNoticeSize; }
  int Finish() override;

 private:
  // What Read learnt of a message that a change may need later.
  struct Held {
    StoredMessage stored;
    FileFacts facts;
  };
  struct Staged : modulehost::StagedChange {
    Held held;
    std::vector<StoredMessage> notices;  // composed, serial and all
    std::vector<std::unique_ptr<files::AtomicFile>> noticeFiles;
    std::unique_ptr<files::AtomicFile> rewrite;  // a rewrite that changes more than the attribute word
    std::optional<std::uint16_t> attributes;     // one that changes the attribute word alone
  };

  // The area as a killed run left it, read once for finishing its changes.
  struct Present {
    std::vector<AreaEntry> entries;
    std::map<std::string, std::string> msgids;           // MSGID -> the file that carries it
    std::map<std::uint64_t, std::size_t> fingerprints;   // -> the first entry with it
  };

  bool CompleteEarlierChange(modulehost::ChangeIntent& intent, Present& present);
  bool CompleteEarlierChanges(std::vector<modulehost::ChangeIntent> pending, std::string& reason);
  void LogNumberingWarning();

  files::FileSystem& files_;
  NetmailArea area_;
  modulehost::ChangeBook book_;
  std::uint16_t ourZone_;
  modulehost::AreaLog log_;
  bool dryRun_ = false;
  std::vector<AreaEntry> snapshot_;
  std::size_t heldIndex_ = static_cast<std::size_t>(-1);
  Held held_;
  std::vector<Staged> staged_;
  std::size_t stagedBytes_ = 0;
  // The file of each name read this run, by device and inode: a second name
  // of one file (a hard link) is the same message, screened once.
  std::map<std::pair<dev_t, ino_t>, std::string> filesRead_;
};

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_MSG_AREA_H
