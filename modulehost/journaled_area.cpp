#include "modulehost/journaled_area.h"

#include "fidonet/numbers.h"

namespace listgate::modulehost {

JournaledArea::JournaledArea(std::string recordPath, std::string journalPath, files::FileSystem& files, AreaLog log)
    : book_(std::move(recordPath), std::move(journalPath), files, log), log_(std::move(log)) {}

bool JournaledArea::Open(bool dryRun, std::string& reason) {
  dryRun_ = dryRun;
  if (!Lock(reason)) return false;
  if (!dryRun && !MakeReadyForChanges(reason)) return false;
  // Serials a killed run gave out may be known to the journal alone.
  const auto serialOf = [this](const std::string& stored) -> std::uint32_t {
    const std::optional<JournalNotice> notice = ReadJournalNotice(stored);
    return notice ? fidonet::MsgIdSerial(notice->msgid) : 0;
  };
  std::vector<ChangeIntent> pending;
  if (!book_.Open(dryRun, serialOf, pending, reason)) return false;
  if (pending.empty()) return true;
  return CompleteEarlierChanges(std::move(pending), reason);
}

bool JournaledArea::CompleteEarlierChanges(std::vector<ChangeIntent> pending, std::string& reason) {
  present_.clear();
  presentMsgids_.clear();
  if (!FindPresent(present_, reason)) return false;
  for (const PresentMessage& message : present_) {
    if (!message.msgid.empty()) presentMsgids_.emplace(message.msgid, message.name);
  }
  const auto readable = [this](const std::string& stored) { return ReadJournalNotice(stored).has_value(); };
  book_.CompleteEarlierChanges(
      std::move(pending), readable, [this](ChangeIntent& intent) { return CompleteEarlierChange(intent); },
      [this] { TidyAfterFailedWrites(); });
  present_.clear();
  presentMsgids_.clear();
  return true;
}

// Its notices first (those whose MSGID no message carries), then its action,
// unless the message shows it already. A notice found in the area is
// remembered as screened, as a run that is not killed remembers it.
bool JournaledArea::CompleteEarlierChange(const ChangeIntent& intent) {
  std::vector<std::string> missing;
  std::vector<JournalNotice> missingRead;
  for (const std::string& stored : intent.notices) {
    std::optional<JournalNotice> notice = ReadJournalNotice(stored);
    if (!notice) return false;  // the book hands over only readable ones
    const auto found = notice->msgid.empty() ? presentMsgids_.end() : presentMsgids_.find(notice->msgid);
    if (found != presentMsgids_.end()) {
      book_.Remember(found->second, notice->fingerprint);
      continue;
    }
    missing.push_back(stored);
    missingRead.push_back(std::move(*notice));
  }
  std::vector<std::string> names;
  std::string failure;
  const bool stored = missing.empty() || StoreJournalNotices(missing, names, failure);
  for (std::size_t i = 0; i < names.size() && i < missingRead.size(); ++i) {
    if (!missingRead[i].msgid.empty()) presentMsgids_.emplace(missingRead[i].msgid, names[i]);
    book_.Remember(names[i], missingRead[i].fingerprint);
    log_('+', "notice " + names[i] + " stored, which an earlier run began");
  }
  if (!stored) {
    log_('!', intent.name + ": cannot store its notice, which an earlier run began: " + failure);
    return false;
  }
  // The notices durable before the action that needs them.
  if (!Sync(failure)) {
    log_('!', intent.name + ": cannot make its notice durable: " + failure);
    return false;
  }
  if (intent.action == Action::kKeep) return true;

  // The message, found by what never changes; one that is live before one
  // deleted by its mark alone.
  const PresentMessage* target = nullptr;
  for (const PresentMessage& message : present_) {
    bool known = false;
    for (const std::uint64_t fingerprint : message.fingerprints) known = known || fingerprint == intent.fingerprint;
    if (known && (target == nullptr || (target->deleted && !message.deleted))) target = &message;
  }
  if (target == nullptr) return true;  // gone
  ChangeOutcome outcome = ChangeOutcome::kNothingToDo;
  if (intent.action == Action::kDelete) {
    outcome = Delete(*target, failure);
  } else if (!target->deleted) {
    outcome = Rewrite(*target, intent.attr, intent.destPoint, failure);
  }
  if (outcome == ChangeOutcome::kNothingToDo) return true;
  if (outcome == ChangeOutcome::kDone && !Sync(failure)) outcome = ChangeOutcome::kFailed;
  if (outcome == ChangeOutcome::kFailed) {
    log_('!', intent.name + ": cannot finish what an earlier run began: " + failure);
    return false;
  }
  log_('+', target->name + (intent.action == Action::kDelete ? " deleted" : " rewritten") +
                ", which an earlier run began");
  return true;
}

bool JournaledArea::Snapshot(std::size_t& count, std::string& reason) {
  // A dry run leaves even a killed run's temporary files where they are.
  if (!ListMessages(!dryRun_, count, reason)) return false;
  // Room for a change of every message at once, reserved rather than grown
  // (each growth moves every change staged so far).
  if (!dryRun_) staged_.reserve(count);
  return true;
}

bool JournaledArea::Read(std::size_t index, AreaMessage& message, std::string& reason) {
  heldIndex_ = static_cast<std::size_t>(-1);
  std::uint64_t earlier = 0;
  if (!ReadMessage(index, message, earlier, reason)) return false;
  heldIndex_ = index;
  book_.ClaimEarlier(message.name, earlier, message.fingerprint);
  book_.NotePresent(message.fingerprint);
  return true;
}

bool JournaledArea::WasScreened(const AreaMessage& message) const { return book_.WasScreened(message.fingerprint); }

void JournaledArea::Stage(Change change) {
  StagedChange staged;
  staged.change = std::move(change);
  if (staged.change.index != heldIndex_) {
    staged.result.failure = "not the message read last; left as it was";
    staged_.push_back(std::move(staged));
    return;
  }
  std::vector<std::string> notices;
  stagedBytes_ += Compose(staged, notices);
  // Composed, the module's notices are wanted no more: held until the batch
  // is committed, they would be a second copy of every notice.
  std::vector<Notice>().swap(staged.change.notices);
  if (staged.ok()) book_.Intend(staged, std::move(notices));
  staged_.push_back(std::move(staged));
}

std::vector<StagedChange*> JournaledArea::Going() {
  std::vector<StagedChange*> going;
  for (StagedChange& staged : staged_) {
    if (staged.going()) going.push_back(&staged);
  }
  return going;
}

void JournaledArea::NoticeStored(StagedChange& staged, const std::string& name, std::uint64_t fingerprint) {
  staged.result.noticeNames.push_back(name);
  book_.Remember(name, fingerprint);
}

std::vector<ChangeResult> JournaledArea::Commit() {
  const std::vector<StagedChange*> all = StagedChanges(staged_);
  // 1. What is about to happen, on the disk first.
  book_.WriteIntents(all);
  // 2. The notices, then 3. the messages themselves. The messages need not
  // wait for the notices' names to be on the disk: the journal holds every
  // notice, and a run that finds a message marked or gone without its
  // notice stores it.
  WriteAside(Going());
  StoreNotices(Going());
  CarryOutActions(Going());
  // 4. Durable, and whole should a write have failed half way.
  if (std::string failure; !Sync(failure)) {
    for (StagedChange* staged : Going()) Fail(*staged, "cannot make its changes durable (" + failure + ")");
  }
  TidyAfterFailedWrites();
  // 5. Noted: in the record, then in the journal (with the next batch's
  // intents, or by EndRun's rewrite of both).
  std::vector<ChangeResult> results = book_.NoteOutcomes(all);
  staged_.clear();
  stagedBytes_ = 0;
  return results;
}

int JournaledArea::EndRun() {
  int failures = 0;
  if (std::string failure; !Sync(failure)) {
    log_('!', "cannot make the changes to the netmail area durable: " + failure);
    ++failures;
  }
  TidyAfterFailedWrites();
  return failures + book_.RewriteLogs();
}

}  // namespace listgate::modulehost
