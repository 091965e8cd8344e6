// The one order of work by which every area kind changes its messages, kept
// here once, so that a run killed or failing anywhere, in any kind of area,
// leaves nothing the next run cannot finish and nothing done twice. An area
// kind derives from JournaledArea and supplies only its primitives (the
// private virtual functions below): lock, make ready, list and read its
// messages, compose and store notices, mark, readdress or delete a message,
// find what is present (by MSGID and fingerprint), sync, tidy.
//
//   Open    the lock; for a real run, the area made ready to change (a writer
//           killed half way put right); the record and the journal read; then
//           the changes an earlier run began and did not finish are
//           completed, one by one: each of its notices that no message of the
//           area carries (by MSGID) is stored and synced, then its action is
//           carried out on its message (found by fingerprint) unless the
//           message shows it already or is gone, and synced; then the record
//           notes the messages, synced, and the journal the changes as done.
//           A change with a notice that cannot be read back from the journal
//           is logged and left as it is: never the action without its notice.
//   Stage   the kind composes the notices as it stores them; a change that
//           stores a notice or touches its message gets an intent, its
//           notices in full.
//   Commit  1. every intent into the journal, synced, before the area changes;
//           2. the notices stored (whatever the kind writes aside first);
//           3. the actions carried out: marked, readdressed or deleted;
//           4. the area synced (and tidied, should a write have failed);
//           5. the messages of the changes that went through noted as
//           screened in the record, synced, and only then the changes noted
//           as done in the journal: a run killed in between finishes nothing
//           twice, the record knows the messages. Both notes wait for the
//           next batch's step 1; after the last batch EndRun makes them
//           needless (a run killed before it finds each change shown
//           already and completes it without a second notice).
//   EndRun  the area synced; the record rewritten with the messages still
//           there, then the journal left with the changes no run could finish.
//
// A change that fails after its intent is on the disk stays in hand: the next
// run completes it, and this run neither screens its message again nor
// forgets it.
#ifndef LISTGATE_MODULEHOST_JOURNALED_AREA_H
#define LISTGATE_MODULEHOST_JOURNALED_AREA_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "modulehost/area.h"
#include "modulehost/change_book.h"
#include "modulehost/change_intent.h"

namespace listgate::modulehost {

// A notice as the journal holds it (in the bytes its area kind stores), read
// back by the kind.
struct JournalNotice {
  std::string msgid;             // empty: it carries none
  std::uint64_t fingerprint = 0; // as the notice's message will have it
};

// A message present in the area when the changes of an earlier run are
// completed.
struct PresentMessage {
  std::string name;                         // how the log calls it
  std::string msgid;                        // empty: it carries none
  std::vector<std::uint64_t> fingerprints;  // every one a journal may know it by (of this version and earlier ones)
  // Deleted by a mark alone (a JAM Deleted bit): its MSGID still shows its
  // notice stored, but only a delete touches it.
  bool deleted = false;
  std::size_t place = 0;                    // which of its messages, in the kind's own terms
};

// How a primitive that changes one message ended.
enum class ChangeOutcome {
  kDone,
  kNothingToDo,  // the message shows the change already, or is gone
  kFailed,
};

class JournaledArea : public Area {
 public:
  bool Open(bool dryRun, std::string& reason) final;
  bool Snapshot(std::size_t& count, std::string& reason) final;
  bool Read(std::size_t index, AreaMessage& message, std::string& reason) final;
  bool WasScreened(const AreaMessage& message) const final;
  void Stage(Change change) final;
  std::vector<ChangeResult> Commit() final;
  std::size_t StagedBytes() const final { return stagedBytes_; }
  int EndRun() final;

 protected:
  // The record and the journal at these paths; `files` must outlive the area.
  JournaledArea(std::string recordPath, std::string journalPath, files::FileSystem& files, AreaLog log);

  void Log(char mark, const std::string& text) const { log_(mark, text); }
  // The MSGID serial for the next notice composed.
  std::uint32_t TakeSerial(std::time_t now) { return book_.TakeSerial(now); }
  // For the primitives of Commit: a notice of `staged` stored as `name`.
  void NoticeStored(StagedChange& staged, const std::string& name, std::uint64_t fingerprint);
  // For the primitives of Commit: what kept `staged` from going through (its
  // first failure counts).
  void Fail(StagedChange& staged, const std::string& failure) { book_.Fail(staged, failure); }

 private:
  // --- Taking the area -------------------------------------------------------
  // Takes the area for this run, one run at a time. False and a reason when
  // it cannot: nothing has been touched.
  virtual bool Lock(std::string& reason) = 0;
  // A real run only, under the lock, before anything is read: the area is
  // one the run can change, and whole (what a writer killed or failed half
  // way left is put right).
  virtual bool MakeReadyForChanges(std::string& reason) = 0;

  // --- Completing what an earlier run began ------------------------------------
  // A notice as the journal holds it (one of the notices Compose gave); none
  // when it cannot be read back.
  virtual std::optional<JournalNotice> ReadJournalNotice(const std::string& stored) const = 0;
  // Every message of the area now, each with its MSGID and fingerprints.
  // The next Sync must make every message found durable: a notice a killed
  // run stored may be in the system's cache alone, and the action it covers
  // waits for that Sync.
  virtual bool FindPresent(std::vector<PresentMessage>& present, std::string& reason) = 0;
  // Stores notices as the journal holds them; `names` answers the names of
  // those stored, in order, up to the first that failed (false, `failure`).
  virtual bool StoreJournalNotices(const std::vector<std::string>& notices, std::vector<std::string>& names,
                                   std::string& failure) = 0;
  // Gives a present message, not deleted, the attribute word `attr` and the
  // destination point `destPoint` (a mark, or a readdress).
  virtual ChangeOutcome Rewrite(const PresentMessage& message, std::uint32_t attr, std::uint16_t destPoint,
                                std::string& failure) = 0;
  virtual ChangeOutcome Delete(const PresentMessage& message, std::string& failure) = 0;

  // --- Reading -----------------------------------------------------------------
  // The messages there now, in number order (what the run stores later is
  // not among them); with `sweep`, what a killed run left aside is removed.
  virtual bool ListMessages(bool sweep, std::size_t& count, std::string& reason) = 0;
  // Message `index` of the list; false for one that holds no message
  // (`message.name` set either way). `earlierFingerprint`: the fingerprint
  // an earlier version gave it, for a record written then.
  virtual bool ReadMessage(std::size_t index, AreaMessage& message, std::uint64_t& earlierFingerprint,
                           std::string& reason) = 0;

  // --- Changing ----------------------------------------------------------------
  // Prepares the change of the message read last: its notices composed as
  // the area stores them, answered in `notices` as the journal keeps them,
  // and whatever the kind needs later in `staged.work`. Answers the bytes it
  // holds; a failure set in `staged.result` refuses the change before any
  // intent.
  virtual std::size_t Compose(StagedChange& staged, std::vector<std::string>& notices) = 0;
  // What the kind writes under no name of the area before the notices and
  // the actions (copies renamed into place later), made durable at once.
  virtual void WriteAside(const std::vector<StagedChange*>& going) { (void)going; }
  // Stores the notices of the changes (NoticeStored for each, Fail for a
  // change whose notice could not be stored).
  virtual void StoreNotices(const std::vector<StagedChange*>& going) = 0;
  // Marks, readdresses and deletes the messages of the changes.
  virtual void CarryOutActions(const std::vector<StagedChange*>& going) = 0;
  // Makes everything changed so far durable; false and a reason.
  virtual bool Sync(std::string& failure) = 0;
  // Puts right what a write that failed since the last tidy left half done,
  // while the lock keeps every other writer out.
  virtual void TidyAfterFailedWrites() {}

  bool CompleteEarlierChanges(std::vector<ChangeIntent> pending, std::string& reason);
  bool CompleteEarlierChange(const ChangeIntent& intent);
  std::vector<StagedChange*> Going();

  ChangeBook book_;
  AreaLog log_;
  bool dryRun_ = false;
  std::size_t heldIndex_ = static_cast<std::size_t>(-1);  // of the message read last
  std::vector<StagedChange> staged_;
  std::size_t stagedBytes_ = 0;
  // While an earlier run's changes are completed: what is there.
  std::vector<PresentMessage> present_;
  std::map<std::string, std::string> presentMsgids_;  // MSGID -> the name of the message that carries it
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_JOURNALED_AREA_H
