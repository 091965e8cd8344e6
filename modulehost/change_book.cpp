#include "modulehost/change_book.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace listgate::modulehost {
namespace {

// How much of a batch's intents is encoded and appended at once.
constexpr std::size_t kJournalPiece = std::size_t{256} << 10;

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

ChangeBook::ChangeBook(std::string recordPath, std::string journalPath, files::FileSystem& files, AreaLog log)
    : record_(std::move(recordPath), files), journal_(std::move(journalPath), files), log_(std::move(log)) {}

bool ChangeBook::Open(bool dryRun, const std::function<std::uint32_t(const std::string&)>& serialOf,
                      std::vector<ChangeIntent>& pending, std::string& reason) {
  pending.clear();
  dryRun_ = dryRun;
  int bad = 0;
  if (const int error = record_.Load(bad); error != 0) {
    reason = "cannot read the record of screened messages " + record_.path() + ": " + Reason(error);
    return false;
  }
  if (bad != 0 && !dryRun) {
    log_('!', std::to_string(bad) + " unreadable lines in the record of screened messages skipped");
  }
  std::vector<std::string> entries;
  if (const int error = journal_.Load(entries); error != 0) {
    reason = "cannot read the journal " + journal_.path() + ": " + Reason(error);
    return false;
  }
  journalUsed_ = !entries.empty();
  for (const ChangeIntent& intent : AllIntents(entries)) {
    for (const std::string& notice : intent.notices) record_.RaiseSerial(serialOf(notice));
  }
  std::vector<ChangeIntent> unfinished = PendingIntents(entries, lastIntent_);
  if (unfinished.empty()) return true;
  if (dryRun) {
    for (const ChangeIntent& intent : unfinished) inHand_.insert(intent.fingerprint);
    log_('!', std::to_string(unfinished.size()) +
                  " changes an earlier run began are unfinished; the next run finishes them");
    return true;
  }
  pending = std::move(unfinished);
  return true;
}

void ChangeBook::CompleteEarlierChanges(std::vector<ChangeIntent> pending,
                                        const std::function<bool(const std::string&)>& readable,
                                        const std::function<bool(ChangeIntent&)>& completeOne,
                                        const std::function<void()>& beforeNoting) {
  std::size_t finished = 0;
  std::vector<std::string> done;
  for (ChangeIntent& intent : pending) {
    const bool whole = std::all_of(intent.notices.begin(), intent.notices.end(), readable);
    if (!whole) {  // never the action without its notice
      log_('!', intent.name + ": a notice an earlier run began cannot be read from the journal; left as it is");
    }
    if (whole && completeOne(intent)) {
      ++finished;
      done.push_back(EncodeDone(intent.id));
      Remember(intent.name, intent.fingerprint);
    } else {
      ++earlierUnfinished_;
      inHand_.insert(intent.fingerprint);
      unfinished_.push_back(std::move(intent));
    }
  }
  if (beforeNoting) beforeNoting();
  NoteDone(done);
  if (finished > 0) log_('+', "finished " + std::to_string(finished) + " changes an earlier run began");
  if (!unfinished_.empty()) {
    log_('!', std::to_string(unfinished_.size()) + " changes an earlier run began are still unfinished");
  }
}

void ChangeBook::Intend(StagedChange& staged, std::vector<std::string> notices) {
  if (notices.empty() && staged.change.action == Action::kKeep) return;
  ChangeIntent intent;
  intent.id = ++lastIntent_;
  intent.fingerprint = staged.change.fingerprint;
  intent.name = staged.change.name;
  intent.action = staged.change.action;
  intent.attr = staged.change.attr;
  intent.destPoint = staged.change.destPoint;
  intent.notices = std::move(notices);
  staged.intent = std::move(intent);
}

void ChangeBook::Fail(StagedChange& staged, const std::string& failure) {
  if (!staged.ok()) return;
  staged.result.failure = failure;
  if (!staged.intent) return;
  staged.result.failure += "; the next run finishes it";
  inHand_.insert(staged.intent->fingerprint);
  unfinished_.push_back(*staged.intent);
}

void ChangeBook::WriteIntents(const std::vector<StagedChange*>& staged) {
  if (std::none_of(staged.begin(), staged.end(), [](const StagedChange* one) { return one->going(); })) return;
  // The changes of the batch before, noted done now (their record first):
  // the journal's sync below takes the notes along.
  NoteDone(std::exchange(pendingDone_, {}));
  journalUsed_ = true;
  if (const int error = record_.NoteSerial(); error != 0) {
    log_('!', "cannot note the last MSGID serial in the record: " + Reason(error));
  }
  // Each intent encoded straight into the journal's bytes, a piece of the
  // batch at a time: a batch's intents hold its notices, megabytes that one
  // buffer for them all would copy whole. Nothing is promised before the
  // sync, so the pieces need no more than the one.
  int error = 0;
  for (std::size_t from = 0; error == 0 && from < staged.size();) {
    std::size_t count = 0, bytes = 0, to = from;
    for (; to < staged.size() && (count == 0 || bytes < kJournalPiece); ++to) {
      if (!staged[to]->going()) continue;
      ++count;
      bytes += EncodedIntentSize(*staged[to]->intent);
    }
    files::AppendLog::Entries intents(count, bytes);
    for (; from < to; ++from) {
      if (staged[from]->going()) EncodeIntentInto(intents.Open(), *staged[from]->intent);
    }
    if (count != 0) error = journal_.Append(std::move(intents), false);
  }
  if (error == 0) error = journal_.Sync();
  if (error != 0) {
    for (StagedChange* one : staged) {
      if (!one->going()) continue;
      one->intent.reset();  // never on the disk: nothing to finish
      Fail(*one, "cannot note the change in the journal before making it (" + Reason(error) +
                     "); left as it was, screened again next run");
    }
  }
}

std::vector<ChangeResult> ChangeBook::NoteOutcomes(const std::vector<StagedChange*>& staged) {
  std::vector<std::string> done;
  std::vector<ChangeResult> results;
  for (StagedChange* one : staged) {
    if (one->ok()) {
      one->result.done = true;
      if (one->intent) done.push_back(EncodeDone(one->intent->id));
      Remember(one->change.name, one->change.fingerprint);
    }
    results.push_back(std::move(one->result));
  }
  // Noted when the next batch writes its intents, or never: a run that ends
  // rewrites the record whole and then removes the journal (RewriteLogs), so
  // the record's lines and the notes of the last batch would be written only
  // to be replaced. Until then a run killed finds these changes unfinished
  // and finds each one shown already (its notices by MSGID, its action on
  // its message): it stores nothing twice.
  pendingDone_.insert(pendingDone_.end(), done.begin(), done.end());
  return results;
}

void ChangeBook::NoteDone(const std::vector<std::string>& done) {
  if (done.empty()) return;
  // Done in the journal never runs ahead of the record: otherwise a run
  // killed in between leaves messages that the next run neither finishes
  // nor knows as screened, and screens again.
  if (const int error = record_.Flush(); error != 0) {
    log_('!', "cannot note screened messages in the record, so their changes are not noted done: " +
                  Reason(error));
    return;
  }
  if (const int error = journal_.Append(done, false); error != 0) {
    log_('!', "cannot note finished changes in the journal: " + Reason(error));
  }
}

void ChangeBook::ClaimEarlier(const std::string& name, std::uint64_t earlier, std::uint64_t fingerprint) {
  if (earlier == fingerprint || WasScreened(fingerprint)) return;
  // A change an earlier version began and no run finished holds the message
  // by its earlier fingerprint: in hand, not screened again.
  const bool inHand = inHand_.count(earlier) != 0;
  if (!inHand && !record_.WasScreened(earlier)) return;
  if (!claimed_.insert(earlier).second) return;
  adopted_.insert(fingerprint);
  if (!dryRun_ && !inHand) Remember(name, fingerprint);
}

void ChangeBook::Remember(const std::string& name, std::uint64_t fingerprint) {
  present_.insert(fingerprint);
  if (const int error = record_.Remember(name, fingerprint, false); error != 0) {
    log_('!', name + ": cannot note it as screened: " + Reason(error));
  }
}

int ChangeBook::RewriteLogs() {
  // Changes an earlier run left and this one could not finish either fail on
  // every run until they are done: their notice is out, their message is not
  // marked, and a tosser's scan would export it.
  int failures = earlierUnfinished_;
  // The record, serial included, is durable before the journal goes: the
  // journal alone may know the serials the run gave out.
  const int error = record_.Compact([this](std::uint64_t fingerprint) { return present_.count(fingerprint) != 0; });
  if (error != 0) {
    log_('!', std::string("cannot rewrite the record of screened messages: ") + Reason(error));
    // The journal stays: the changes of the last batch noted done the
    // ordinary way, if the record still takes its lines.
    NoteDone(std::exchange(pendingDone_, {}));
    return failures + 1;
  }
  if (!journalUsed_) return failures;
  std::vector<std::string> left;
  for (const ChangeIntent& intent : unfinished_) left.push_back(EncodeIntent(intent));
  if (const int failed = journal_.Replace(left); failed != 0) {
    log_('!', "cannot tidy the journal " + journal_.path() + ": " + Reason(failed));
    ++failures;
  }
  return failures;
}

}  // namespace listgate::modulehost
