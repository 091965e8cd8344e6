// A JAM netmail area as the Host's run uses it: the base, held under its lock
// (byte 0 of .jhr) for the whole run, dry runs included; the record of
// screened messages, "<base>.listgate.screened"; and the journal of what a
// run is about to change, "<base>.listgate.journal".
//
// Messages are called "#N" after their JAM number. The snapshot holds every
// number whose index slot points at a header without the Deleted bit (tools
// that delete by the bit alone leave the slot pointing at it), in number
// order; a header that cannot be read stays in it, to be logged. A real run
// removes the temporary files a killed run left beside the base (those of a
// process that is gone: the folder may hold other bases).
//
// The order of work, and how the next run completes what a killed or failed
// one began, are the Host's (modulehost/journaled_area.h); this kind supplies
// how a JAM base does each step:
//   - a real run tidies the base when it opens it (what a writer killed or
//     failed half way left: headers no index record points at, torn tails,
//     a wrong count), and again after a batch in which a write failed;
//   - the notices of a batch are appended all at once: texts and headers
//     written and synced, then their index records and the base header;
//   - messages are marked in place (Sent and Orphan), readdressed (new
//     headers appended, synced, the index pointed at them and synced, the
//     old headers retired, all at once), or deleted (Deleted bit, index slot
//     cleared);
//   - a message is found again by its fingerprint among every header an
//     index record points at, one deleted by its bit alone included (its
//     MSGID shows its notice stored; a Kill still clears its slot).
#ifndef LISTGATE_JAM_JAM_AREA_H
#define LISTGATE_JAM_JAM_AREA_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "jam/file_ops.h"
#include "jam/message_base.h"
#include "modulehost/journaled_area.h"

namespace listgate::jam {

inline constexpr const char* kJournalSuffix = ".listgate.journal";
inline constexpr const char* kScreenedRecordSuffix = ".listgate.screened";

class JamArea final : public modulehost::JournaledArea {
 public:
  // `basePath` is the base's path without extension; `ourZone` the zone of
  // addresses written without one. `files` (the journal's and the record's)
  // must outlive the object, and so must `ops` (the base's reads, writes and
  // syncs; null: the system's).
  JamArea(std::string basePath, std::uint16_t ourZone, files::FileSystem& files, FileOps* ops,
          modulehost::AreaLog log);

  // A notice's text, its kludges moved to subfields, must stay a text this
  // area reads back.
  std::size_t MaxNoticeSize() const override { return kMaxTxtLen; }

 private:
  // A message of the snapshot: its header as read, or why it could not be.
  struct Entry {
    IndexEntry index;
    std::optional<HeaderRecord> header;
    std::string damage;
  };
  // A change's notices are held once, as the bytes its intent keeps for the
  // journal, and read back from them when stored.
  struct Work : modulehost::ChangeWork {
    std::uint32_t number = 0;
    // As read, for a rewrite (held apart: a batch holds a change for every
    // message, and most rewrite none).
    std::unique_ptr<HeaderRecord> header;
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
  void StoreNotices(const std::vector<modulehost::StagedChange*>& going) override;
  void CarryOutActions(const std::vector<modulehost::StagedChange*>& going) override;
  bool Sync(std::string& failure) override;
  void TidyAfterFailedWrites() override;

  std::optional<HeaderRecord> CurrentHeader(std::uint32_t number, std::string& failure) const;
  // MessageBase::Tidy, its repairs logged; false when it failed.
  bool TidyBase();
  void SweepLeftOvers();

  std::string basePath_;
  std::uint16_t ourZone_;
  files::FileSystem& files_;
  FileOps* ops_;
  std::unique_ptr<MessageBase> base_;
  std::vector<Entry> snapshot_;
  // The numbers of the messages FindPresent found, by their place.
  std::vector<std::uint32_t> present_;
};

// How the log and the dry-run table call message `number`: "#12".
std::string MessageName(std::uint32_t number);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_AREA_H
