// The *.MSG netmail area as the Host's run uses it: the folder of message
// files, with the record of what was screened ("listgate.screened") and the
// journal of what a run is about to change ("listgate.journal") beside the
// messages. The order of work, and how the next run completes what a killed
// or failed one began, are the Host's (modulehost/journaled_area.h); this
// kind supplies how a *.MSG area does each step:
//   - a notice and a rewritten message are written under temporary names,
//     their data synced together once, before any takes its name;
//   - a notice takes the next free number; a message is rewritten by a
//     rename into place, or its attribute word set where it stands when that
//     is all that changes; a message is deleted by removing its file; one
//     sync of the file system then makes names and marks durable;
//   - a change acts on the file by the name it read only while that name
//     still names the file read (a tool may have renumbered the area).
#ifndef LISTGATE_MSGAREA_MSG_AREA_H
#define LISTGATE_MSGAREA_MSG_AREA_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "modulehost/journaled_area.h"
#include "msgarea/netmail_area.h"

namespace listgate::msgarea {

inline constexpr const char* kJournalName = "listgate.journal";
inline constexpr const char* kScreenedRecordName = "listgate.screened";

class MsgArea final : public modulehost::JournaledArea {
 public:
  // `ourZone` is the zone of addresses whose message carries no INTL line.
  // `files` must outlive the object.
  MsgArea(const std::string& directory, std::uint16_t ourZone, files::FileSystem& files, modulehost::AreaLog log);

  std::size_t MaxNoticeSize() const override { return kMaxNoticeSize; }

 private:
  // What Read learnt of a message that a change may need later.
  struct Held {
    StoredMessage stored;
    FileFacts facts;
  };
  // What a change keeps of its message: the facts of the file it read (it
  // changes that file only) and what it writes, never the message as read.
  struct Work : modulehost::ChangeWork {
    FileFacts facts;
    // The fingerprint of each notice; the notice itself is held once, in the
    // bytes its intent keeps for the journal, and written aside from there.
    std::vector<std::uint64_t> noticeFingerprints;
    std::vector<std::unique_ptr<files::AtomicFile>> noticeFiles;
    // A rewrite that changes more than the attribute word (held apart: most
    // changes have none, and a batch holds a change for every message),
    std::unique_ptr<StoredMessage> rewritten;
    std::unique_ptr<files::AtomicFile> rewrite;  // and the copy of it written aside
    std::optional<std::uint16_t> attributes;     // one that changes the attribute word alone
  };

  bool Lock(std::string& reason) override;
  bool MakeReadyForChanges(std::string& reason) override;
  std::optional<modulehost::JournalNotice> ReadJournalNotice(const std::string& stored) const override;
  bool FindPresent(std::vector<modulehost::PresentMessage>& present, std::string& reason) override;
  bool StoreJournalNotices(const std::vector<std::string>& notices, std::vector<std::string>& names,
                           std::string& failure) override;
  modulehost::ChangeOutcome Rewrite(const modulehost::PresentMessage& message, std::uint32_t attr,
                                    std::uint16_t destPoint, std::string& failure) override;
  modulehost::ChangeOutcome Delete(const modulehost::PresentMessage& message, std::string& failure) override;
  bool ListMessages(bool sweep, std::size_t& count, std::string& reason) override;
  bool ReadMessage(std::size_t index, modulehost::AreaMessage& message, std::uint64_t& earlierFingerprint,
                   std::string& reason) override;
  std::size_t Compose(modulehost::StagedChange& staged, std::vector<std::string>& notices) override;
  void WriteAside(const std::vector<modulehost::StagedChange*>& going) override;
  void StoreNotices(const std::vector<modulehost::StagedChange*>& going) override;
  void CarryOutActions(const std::vector<modulehost::StagedChange*>& going) override;
  bool Sync(std::string& failure) override;

  void LogNumberingWarning();

  files::FileSystem& files_;
  NetmailArea area_;
  std::uint16_t ourZone_;
  std::vector<AreaEntry> snapshot_;
  Held held_;
  // The area as FindPresent found it, for the changes of an earlier run.
  std::vector<AreaEntry> present_;
  // Something changed since the last Sync.
  bool changed_ = false;
  // The file of each name read this run, by device and inode: a second name
  // of one file (a hard link) is the same message, screened once.
  std::map<std::pair<dev_t, ino_t>, std::string> filesRead_;
};

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_MSG_AREA_H
