// The books every area kind keeps alike for the changes of a run: the record
// of screened messages, the journal of intents, and what ties them together.
// JournaledArea (journaled_area.h) calls them in its one order of work:
//
//   Stage   Intend: a change that stores a notice or touches its message
//           gets an intent, its notices in full as the area stores them;
//   Commit  WriteIntents: every intent into the journal, synced, before the
//           area changes anything; then the area's own work, with Fail for
//           what it could not do; then NoteOutcomes: the messages of the
//           changes that went through remembered as screened. They are noted
//           when the next batch writes its intents: in the record, synced,
//           and only then as done in the journal. After the last batch
//           RewriteLogs makes both notes needless;
//   EndRun  RewriteLogs: the record rewritten with the messages still there,
//           then the journal left with the changes no run could finish.
//
// Open first: CompleteEarlierChanges completes, through the area, what a
// killed or failed run began, then notes it in the same order (record, then
// journal); a change with a notice the area cannot read back is logged and
// kept, never handed over: never its action without its notice.
//
// A change that fails after its intent is on the disk stays in hand: the
// next run completes it, and this run neither screens its message again nor
// forgets it.
#ifndef LISTGATE_MODULEHOST_CHANGE_BOOK_H
#define LISTGATE_MODULEHOST_CHANGE_BOOK_H

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "files/file_system.h"
#include "files/intent_journal.h"
#include "modulehost/area.h"
#include "modulehost/change_intent.h"
#include "modulehost/screened_record.h"

namespace listgate::modulehost {

// What an area kind keeps of one staged change for its own work (the
// notices as it composed them, the message as it read it); each kind derives
// its own.
struct ChangeWork {
  virtual ~ChangeWork() = default;
};

// A change as an area holds it between Stage and Commit.
struct StagedChange {
  Change change;
  std::optional<ChangeIntent> intent;  // none: nothing to store, nothing to touch
  ChangeResult result;
  std::unique_ptr<ChangeWork> work;    // the area kind's, of its own type

  bool ok() const { return result.failure.empty(); }
  // Still going, and with something to do.
  bool going() const { return ok() && intent.has_value(); }
};

// The work of a staged change, as the area kind that staged it made it.
template <typename Work>
Work& WorkOf(StagedChange& staged) {
  return static_cast<Work&>(*staged.work);
}

// Pointers to each of an area's staged changes.
inline std::vector<StagedChange*> StagedChanges(std::vector<StagedChange>& staged) {
  std::vector<StagedChange*> all;
  all.reserve(staged.size());
  for (StagedChange& one : staged) all.push_back(&one);
  return all;
}

class ChangeBook {
 public:
  // `files` must outlive the book.
  ChangeBook(std::string recordPath, std::string journalPath, files::FileSystem& files, AreaLog log);

  // Reads the record and the journal. `serialOf` gives the MSGID serial of a
  // notice as the journal holds it (0 when it cannot be read): serials a
  // killed run gave out may be known to the journal alone. `pending` answers
  // the changes an earlier run began and did not finish; a dry run leaves
  // them to the next run (their messages are not screened) and answers none.
  bool Open(bool dryRun, const std::function<std::uint32_t(const std::string& notice)>& serialOf,
            std::vector<ChangeIntent>& pending, std::string& reason);

  // Completes `pending` with `completeOne` (which stores each notice no
  // message carries, then carries out the action unless it shows already),
  // notes what it completed as screened and as done, and keeps the rest for
  // the next run. A change with a notice `readable` refuses is never handed
  // to `completeOne`: it is logged and kept. `beforeNoting` runs after the
  // last one and before anything is noted.
  void CompleteEarlierChanges(std::vector<ChangeIntent> pending,
                              const std::function<bool(const std::string& notice)>& readable,
                              const std::function<bool(ChangeIntent&)>& completeOne,
                              const std::function<void()>& beforeNoting = {});

  bool WasScreened(std::uint64_t fingerprint) const {
    return record_.WasScreened(fingerprint) || inHand_.count(fingerprint) != 0 || adopted_.count(fingerprint) != 0;
  }
  // A message read now whose fingerprint an earlier version computed as
  // `earlier` (a record written before the fingerprint took the body of a
  // message without a MSGID). When `earlier` is on record and no other
  // message of this run claimed it, the message counts as screened and is
  // remembered by `fingerprint` from now on; the earlier entry, no message's
  // fingerprint any more, leaves the record at RewriteLogs. Each earlier entry
  // vouches for one message: a second one alike in its header is screened.
  void ClaimEarlier(const std::string& name, std::uint64_t earlier, std::uint64_t fingerprint);
  std::uint32_t TakeSerial(std::time_t now) { return record_.TakeSerial(now); }

  // Gives `staged` its intent when it stores a notice or touches its message.
  void Intend(StagedChange& staged, std::vector<std::string> notices);
  // The first failure of a change is its result; one whose intent is on the
  // disk is left to the next run.
  void Fail(StagedChange& staged, const std::string& failure);
  void WriteIntents(const std::vector<StagedChange*>& staged);
  // The results of the changes; those that went through remembered as
  // screened, to be noted in the record and then as done in the journal by
  // the next WriteIntents (or made needless by RewriteLogs).
  std::vector<ChangeResult> NoteOutcomes(const std::vector<StagedChange*>& staged);

  // A message there now (read, or stored by this run).
  void NotePresent(std::uint64_t fingerprint) { present_.insert(fingerprint); }
  // A message there now and screened.
  void Remember(const std::string& name, std::uint64_t fingerprint);

  // Answers the failures of the run not counted in a ChangeResult: each change
  // an earlier run began that stays unfinished, and a rewrite of the record or
  // of the journal that failed.
  int RewriteLogs();

 private:
  // Notes `done` in the journal once the record holds what they screened.
  void NoteDone(const std::vector<std::string>& done);

  ScreenedRecord record_;
  files::IntentJournal journal_;
  AreaLog log_;
  std::uint64_t lastIntent_ = 0;
  std::set<std::uint64_t> inHand_;        // fingerprints of changes begun and not yet done
  std::vector<ChangeIntent> unfinished_;  // left for the next run
  std::vector<std::string> pendingDone_;  // done entries of the last batch, not noted yet
  bool journalUsed_ = false;
  int earlierUnfinished_ = 0;             // of the changes an earlier run began
  bool dryRun_ = false;
  std::set<std::uint64_t> claimed_;       // earlier fingerprints a message of this run claimed
  std::set<std::uint64_t> adopted_;       // the fingerprints of those messages
  std::unordered_set<std::uint64_t> present_;  // fingerprints of the messages there now
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_CHANGE_BOOK_H
