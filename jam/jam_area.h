// A JAM netmail area as the Host's run uses it (modulehost/area.h): the base,
// held under its lock (byte 0 of .jhr) for the whole run, dry runs included;
// the record of screened messages, "<base>.listgate.screened"; and the
// journal of what a run is about to change, "<base>.listgate.journal".
//
// Messages are called "#N" after their JAM number. The snapshot holds every
// number whose index slot points at a header without the Deleted bit (tools
// that delete by the bit alone leave the slot pointing at it), in number
// order; a header that cannot be read stays in it, to be logged. A real run
// removes the temporary files a killed run left beside the base (those of a
// process that is gone: the folder may hold other bases).
//
// A batch of changes is carried out in this order, so that a run killed or
// failing anywhere leaves nothing the next run cannot finish:
//   1. every change that stores a notice or touches a message goes into the
//      journal, notices in full, and the journal is synced;
//   2. the notices are appended, all at once: texts and headers written and
//      synced, then their index records and the base header;
//   3. messages are marked in place (Sent and Orphan), readdressed (new
//      headers appended, synced, the index pointed at them and synced, the
//      old headers retired), or deleted (Deleted bit, index slot cleared);
//   4. the base is synced, then the journal notes the changes as done, and
//      the record of screened messages the messages.
// The next run finds a change in the journal that is not done and finishes
// it: appends each of its notices whose MSGID no header of the base carries,
// then carries out the action on its message (found by fingerprint), unless
// the message shows it already; then it counts ActiveMsgs again.
#ifndef LISTGATE_JAM_JAM_AREA_H
#define LISTGATE_JAM_JAM_AREA_H

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "jam/file_ops.h"
#include "jam/message_base.h"
#include "modulehost/area.h"
#include "modulehost/change_book.h"
#include "modulehost/change_intent.h"

namespace listgate::jam {

inline constexpr const char* kJournalSuffix = ".listgate.journal";
inline constexpr const char* kScreenedRecordSuffix = ".listgate.screened";

class JamArea final : public modulehost::Area {
 public:
  // `basePath` is the base's path without extension; `ourZone` the zone of
  // addresses written without one. `files` (the journal's and the record's)
  // must outlive the object, and so must `ops` (the base's reads, writes and
  // syncs; null: the system's).
  JamArea(std::string basePath, std::uint16_t ourZone, files::FileSystem& files, FileOps* ops,
          modulehost::AreaLog log);

  bool Open(bool dryRun, std::string& reason) override;
  bool Snapshot(std::size_t& count, std::string& reason) override;
  bool Read(std::size_t index, modulehost::AreaMessage& message, std::string& reason) override;
  bool WasScreened(const modulehost::AreaMessage& message) const override;
  void Stage(modulehost::Change change) override;
  std::vector<modulehost::ChangeResult> Commit() override;
  std::size_t StagedBytes() const override { return stagedBytes_; }
  // A notice's text, its kludges moved to subfields, must stay a text this
  // area reads back.
  std::size_t MaxNoticeSize() const override { return kMaxTxtLen; }
  int Finish() override;

 private:
  // A message of the snapshot: its header as read, or why it could not be.
  struct Entry {
    IndexEntry index;
    std::optional<HeaderRecord> header;
    std::string damage;
  };
  struct Staged : modulehost::StagedChange {
    std::uint32_t number = 0;
    HeaderRecord header;  // as read
    std::vector<NewMessage> notices;
  };
  // What the base holds now, for finishing a killed run's changes.
  struct Present {
    std::map<std::string, std::uint32_t> msgids;  // of every indexed header, Deleted or not -> its number
    std::vector<std::pair<std::uint32_t, HeaderRecord>> messages;
  };

  bool CompleteEarlierChanges(std::vector<modulehost::ChangeIntent> pending, std::string& reason);
  // Tidy of the base (MessageBase::Tidy), its repairs logged; false when it
  // failed.
  bool TidyBase();
  // Tidy when a write or sync of the base failed since it was last tidied.
  void TidyIfInterrupted();
  bool CompleteEarlierChange(const modulehost::ChangeIntent& intent, Present& present);
  Status Look(Present& present) const;
  void StoreNotices(std::vector<Staged*>& with);
  void CarryOutActions();
  void SweepLeftOvers();

  std::string basePath_;
  std::uint16_t ourZone_;
  files::FileSystem& files_;
  FileOps* ops_;
  modulehost::AreaLog log_;
  std::unique_ptr<MessageBase> base_;
  modulehost::ChangeBook book_;
  bool dryRun_ = false;
  std::vector<Entry> snapshot_;
  std::size_t heldIndex_ = static_cast<std::size_t>(-1);
  std::vector<Staged> staged_;
  std::size_t stagedBytes_ = 0;
};

// How the log and the dry-run table call message `number`: "#12".
std::string MessageName(std::uint32_t number);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_AREA_H
