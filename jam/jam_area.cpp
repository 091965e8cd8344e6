#include "jam/jam_area.h"

#include <dirent.h>

#include <cstring>
#include <ctime>

#include "files/temporary_name.h"

#include "jam/jam_files.h"
#include "jam/jam_layout.h"
#include "jam/jam_netmail.h"

namespace listgate::jam {
namespace {

using modulehost::Action;
using modulehost::ChangeIntent;
using modulehost::ChangeResult;

std::string Reason(int error) { return std::strerror(error); }

// A reason of the base without the "message N: " it starts with: the log
// names the message already.
std::string Damage(const Status& status, std::uint32_t number) {
  const std::string prefix = "message " + std::to_string(number) + ": ";
  const std::string& reason = status.reason();
  return reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
}

}  // namespace

std::string MessageName(std::uint32_t number) { return "#" + std::to_string(number); }

JamArea::JamArea(std::string basePath, std::uint16_t ourZone, files::FileSystem& files, FileOps* ops,
                 modulehost::AreaLog log)
    : basePath_(std::move(basePath)),
      ourZone_(ourZone),
      files_(files),
      ops_(ops),
      log_(std::move(log)),
      record_(basePath_ + kScreenedRecordSuffix, files),
      journal_(basePath_ + kJournalSuffix, files) {}

bool JamArea::Open(bool dryRun, std::string& reason) {
  dryRun_ = dryRun;
  // Read and write, even for a dry run: the lock that keeps the tossers out
  // while the run reads is a write lock. Taking it writes nothing.
  if (Status status = MessageBase::Open(basePath_, MessageBase::Access::kReadWrite, base_, ops_); !status.ok()) {
    reason = "cannot open the JAM base " + basePath_ + ": " + status.reason();
    return false;
  }
  if (Status status = base_->Lock(); !status.ok()) {
    reason = status.kind() == Status::Kind::kBusy
                 ? "another program holds the JAM base " + basePath_ + " (its lock on " + HeaderFileName(basePath_) + ")"
                 : "cannot lock the JAM base " + basePath_ + ": " + status.reason();
    return false;
  }
  int bad = 0;
  if (const int error = record_.Load(bad); error != 0) {
    reason = "cannot read the record of screened messages " + basePath_ + kScreenedRecordSuffix + ": " + Reason(error);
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
  // Serials a killed run gave out may be known to the journal alone.
  for (const ChangeIntent& intent : modulehost::AllIntents(entries)) {
    for (const std::string& blob : intent.notices) {
      NewMessage notice;
      if (DecodeNotice(blob, notice)) record_.RaiseSerial(SerialOfMsgId(notice.header.First(kSubfieldMsgId)));
    }
  }
  std::vector<ChangeIntent> pending = modulehost::PendingIntents(entries, lastIntent_);
  if (pending.empty()) return true;
  if (dryRun) {
    for (const ChangeIntent& intent : pending) inHand_.insert(intent.fingerprint);
    log_('!', std::to_string(pending.size()) + " changes an earlier run began are unfinished; the next run finishes "
                                               "them");
    return true;
  }
  return FinishPending(std::move(pending), reason);
}

// Every header the index points at, Deleted or not: a notice a tosser sent
// and deleted by its bit still counts as stored.
Status JamArea::Look(Present& present) const {
  std::vector<IndexEntry> entries;
  if (Status status = base_->ListMessages(entries); !status.ok()) return status;
  for (const IndexEntry& entry : entries) {
    HeaderRecord header;
    if (!base_->ReadHeader(entry, header).ok()) continue;
    if (header.Has(kSubfieldMsgId)) present.msgids.insert(std::string(header.First(kSubfieldMsgId)));
    present.messages.emplace_back(entry.number, std::move(header));
  }
  return Status::Ok();
}

bool JamArea::FinishPending(std::vector<ChangeIntent> pending, std::string& reason) {
  Present present;
  if (Status status = Look(present); !status.ok()) {
    reason = "cannot read the JAM base " + basePath_ + ": " + status.reason();
    return false;
  }
  std::size_t finished = 0;
  std::vector<std::string> done;
  for (ChangeIntent& intent : pending) {
    if (Finish(intent, present)) {
      ++finished;
      done.push_back(modulehost::EncodeDone(intent.id));
      Remember(intent.name, intent.fingerprint);
    } else {
      inHand_.insert(intent.fingerprint);
      unfinished_.push_back(std::move(intent));
    }
  }
  // A run stopped between an index record and the base header left the count
  // of active messages wrong.
  std::uint32_t active = 0;
  Status status = base_->RecountActive(active);
  if (status.ok()) status = base_->Sync();
  if (!status.ok()) log_('!', "cannot count the active messages of the JAM base again: " + status.reason());
  if (const int error = journal_.Append(done, false); error != 0) {
    log_('!', "cannot note finished changes in the journal: " + Reason(error));
  }
  if (finished > 0) log_('+', "finished " + std::to_string(finished) + " changes an earlier run began");
  if (!unfinished_.empty()) {
    log_('!', std::to_string(unfinished_.size()) + " changes an earlier run began are still unfinished");
  }
  return true;
}

// Finishes one change a run began: its notices first (those whose MSGID no
// header carries), then its action, unless the message shows it already.
bool JamArea::Finish(const ChangeIntent& intent, Present& present) {
  std::vector<NewMessage> missing;
  for (const std::string& blob : intent.notices) {
    NewMessage notice;
    if (!DecodeNotice(blob, notice)) continue;
    if (!present.msgids.insert(std::string(notice.header.First(kSubfieldMsgId))).second) continue;
    missing.push_back(std::move(notice));
  }
  if (!missing.empty()) {
    std::vector<std::uint64_t> fingerprints;
    for (const NewMessage& notice : missing) fingerprints.push_back(Fingerprint(notice.header));
    std::vector<std::uint32_t> numbers;
    Status status = base_->AppendMessages(std::move(missing), numbers);
    if (status.ok()) status = base_->Sync();
    if (!status.ok()) {
      log_('!', intent.name + ": cannot store its notice, which an earlier run began: " + status.reason());
      return false;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      Remember(MessageName(numbers[i]), fingerprints[i]);
      log_('+', "notice " + MessageName(numbers[i]) + " stored, which an earlier run began");
    }
  }
  if (intent.action == Action::kKeep) return true;
  // The message, found by what never changes; one that is live before one
  // deleted by its bit alone.
  const HeaderRecord* target = nullptr;
  std::uint32_t number = 0;
  for (const auto& [candidate, header] : present.messages) {
    if (Fingerprint(header) != intent.fingerprint) continue;
    if (target == nullptr || (target->fixed.deleted() && !header.fixed.deleted())) {
      target = &header;
      number = candidate;
    }
  }
  if (target == nullptr) return true;  // gone
  Status status;
  if (intent.action == Action::kDelete) {
    // Deleted by its bit alone, it still has its index slot: cleared, as a
    // run that is not stopped leaves it.
    status = base_->DeleteMessage(number);
  } else {
    if (target->fixed.deleted()) return true;
    const HeaderRecord rewritten = RewriteHeader(*target, intent.attr, intent.destPoint);
    if (rewritten == *target) return true;
    status = rewritten.subfields != target->subfields ? base_->ReplaceHeader(number, rewritten)
                                                      : base_->UpdateFixedHeader(number, rewritten.fixed);
  }
  if (status.ok()) status = base_->Sync();
  if (!status.ok()) {
    log_('!', intent.name + ": cannot finish what an earlier run began: " + status.reason());
    return false;
  }
  log_('+', MessageName(number) + (intent.action == Action::kDelete ? " deleted" : " rewritten") +
                ", which an earlier run began");
  return true;
}

void JamArea::SweepLeftOvers() {
  const std::string folder = files::FolderOf(basePath_);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;  // nothing to sweep that we can see
  std::vector<std::string> stale;
  while (const dirent* item = ::readdir(dir)) {
    if (files::IsLeftOver(item->d_name)) stale.emplace_back(item->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) files_.Unlink(folder + "/" + name);
}

bool JamArea::Snapshot(std::size_t& count, std::string& reason) {
  // A dry run leaves even a killed run's temporary files where they are.
  if (!dryRun_) SweepLeftOvers();
  std::vector<IndexEntry> entries;
  if (Status status = base_->ListMessages(entries); !status.ok()) {
    reason = "cannot read the JAM base " + basePath_ + ": " + status.reason();
    return false;
  }
  snapshot_.clear();
  for (const IndexEntry& index : entries) {
    Entry entry;
    entry.index = index;
    HeaderRecord header;
    if (Status status = base_->ReadHeader(index, header); !status.ok()) {
      entry.damage = Damage(status, index.number);
    } else if (header.fixed.deleted()) {
      continue;  // deleted by its bit alone: no message
    } else {
      entry.header = std::move(header);
    }
    snapshot_.push_back(std::move(entry));
  }
  count = snapshot_.size();
  return true;
}

bool JamArea::Read(std::size_t index, modulehost::AreaMessage& message, std::string& reason) {
  Entry& entry = snapshot_.at(index);
  const std::uint32_t number = entry.index.number;
  message.name = MessageName(number);
  heldIndex_ = static_cast<std::size_t>(-1);
  if (!entry.header) {
    reason = entry.damage;
    return false;
  }
  std::string stored;
  if (Status status = base_->ReadText(number, entry.header->fixed, stored); !status.ok()) {
    reason = Damage(status, number);
    return false;
  }
  heldIndex_ = index;
  message.header = ModuleHeaderOf(*entry.header, ourZone_);
  message.text = ModuleTextOf(*entry.header, stored, message.header);
  message.fingerprint = Fingerprint(*entry.header);
  present_.insert(message.fingerprint);
  return true;
}

bool JamArea::WasScreened(const modulehost::AreaMessage& message) const {
  return record_.WasScreened(message.fingerprint) || inHand_.count(message.fingerprint) != 0;
}

void JamArea::Stage(modulehost::Change change) {
  Staged staged;
  staged.change = std::move(change);
  if (staged.change.index != heldIndex_) {
    staged.result.failure = "not the message read last; left as it was";
    staged_.push_back(std::move(staged));
    return;
  }
  const Entry& entry = snapshot_.at(heldIndex_);
  staged.number = entry.index.number;
  staged.header = *entry.header;
  stagedBytes_ += static_cast<std::size_t>(SubfieldBytes(staged.header.subfields));
  const std::time_t now = std::time(nullptr);
  for (const modulehost::Notice& notice : staged.change.notices) {
    staged.notices.push_back(ComposeNotice(notice.header, notice.text, record_.TakeSerial(now), now));
    stagedBytes_ += 2 * staged.notices.back().text.size();
  }
  if (!staged.notices.empty() || staged.change.action != Action::kKeep) {
    ChangeIntent intent;
    intent.id = ++lastIntent_;
    intent.fingerprint = staged.change.fingerprint;
    intent.name = staged.change.name;
    intent.action = staged.change.action;
    intent.attr = staged.change.changed.attr;
    intent.destPoint = staged.change.changed.dest.point;
    for (const NewMessage& notice : staged.notices) intent.notices.push_back(EncodeNotice(notice));
    staged.intent = std::move(intent);
  }
  staged_.push_back(std::move(staged));
}

// A change that failed before its intent was on the disk: nothing of it
// happened, and the next run screens the message again.
void JamArea::Fail(Staged& staged, const std::string& failure) {
  if (!staged.result.failure.empty()) return;
  staged.result.failure = failure;
  if (!staged.intent) return;
  staged.result.failure += "; the next run finishes it";
  inHand_.insert(staged.intent->fingerprint);
  unfinished_.push_back(*staged.intent);
}

// Appends the notices of every change in `with`, all at once.
void JamArea::StoreNotices(std::vector<Staged*>& with) {
  std::vector<NewMessage> batch;
  std::vector<std::uint64_t> fingerprints;
  for (Staged* staged : with) {
    for (NewMessage& notice : staged->notices) {
      fingerprints.push_back(Fingerprint(notice.header));
      batch.push_back(std::move(notice));
    }
  }
  if (batch.empty()) return;
  std::vector<std::uint32_t> numbers;
  if (Status status = base_->AppendMessages(std::move(batch), numbers); !status.ok()) {
    for (Staged* staged : with) Fail(*staged, "its notice could not be stored (" + status.reason() + ")");
    return;
  }
  std::size_t next = 0;
  for (Staged* staged : with) {
    for (std::size_t i = 0; i < staged->notices.size(); ++i, ++next) {
      const std::string name = MessageName(numbers[next]);
      staged->result.noticeNames.push_back(name);
      Remember(name, fingerprints[next]);
    }
  }
}

// Marks, readdresses and deletes the messages of the changes still going;
// the readdressed ones all at once.
void JamArea::CarryOutActions() {
  std::vector<NewHeader> grown;
  std::vector<Staged*> growing;
  for (Staged& staged : staged_) {
    if (!staged.result.failure.empty()) continue;
    if (staged.change.action == Action::kRewrite) {
      HeaderRecord rewritten = RewriteHeader(staged.header, staged.change.changed.attr,
                                             staged.change.changed.dest.point);
      if (rewritten.subfields != staged.header.subfields) {
        grown.push_back(NewHeader{staged.number, std::move(rewritten)});
        growing.push_back(&staged);
      } else if (rewritten.fixed != staged.header.fixed) {
        if (Status status = base_->UpdateFixedHeader(staged.number, rewritten.fixed); !status.ok()) {
          Fail(staged, "cannot rewrite it (" + status.reason() + ")");
        }
      }
    } else if (staged.change.action == Action::kDelete) {
      if (Status status = base_->DeleteMessage(staged.number); !status.ok()) {
        Fail(staged, "cannot delete it (" + status.reason() + ")");
      }
    }
  }
  if (grown.empty()) return;
  if (Status status = base_->ReplaceHeaders(std::move(grown)); !status.ok()) {
    for (Staged* staged : growing) Fail(*staged, "cannot readdress it (" + status.reason() + ")");
  }
}

std::vector<ChangeResult> JamArea::Commit() {
  const auto ok = [](const Staged& staged) { return staged.result.failure.empty(); };

  // 1. What is about to happen, on the disk first.
  std::vector<std::string> intents;
  for (const Staged& staged : staged_) {
    if (ok(staged) && staged.intent) intents.push_back(modulehost::EncodeIntent(*staged.intent));
  }
  if (!intents.empty()) {
    journalUsed_ = true;
    if (const int error = record_.NoteSerial(); error != 0) {
      log_('!', "cannot note the last MSGID serial in the record: " + Reason(error));
    }
    if (const int error = journal_.Append(intents, true); error != 0) {
      for (Staged& staged : staged_) {
        if (!ok(staged) || !staged.intent) continue;
        staged.intent.reset();  // never on the disk: nothing to finish
        Fail(staged, "cannot note the change in the journal before making it (" + Reason(error) +
                         "); left as it was, screened again next run");
      }
    }
  }

  // 2. The notices, then 3. the messages themselves. The messages need not
  // wait for the notices' index records to be on the disk: the journal holds
  // every notice, and a run that finds a message marked or gone without its
  // notice stores it.
  std::vector<Staged*> withNotices;
  for (Staged& staged : staged_) {
    if (ok(staged) && staged.intent && !staged.notices.empty()) withNotices.push_back(&staged);
  }
  StoreNotices(withNotices);
  CarryOutActions();
  if (Status status = base_->Sync(); !status.ok()) {
    for (Staged& staged : staged_) {
      if (ok(staged) && staged.intent) Fail(staged, "cannot sync the JAM base (" + status.reason() + ")");
    }
  }

  // 4. Done.
  std::vector<std::string> done;
  std::vector<ChangeResult> results;
  for (Staged& staged : staged_) {
    if (ok(staged)) {
      staged.result.done = true;
      if (staged.intent) done.push_back(modulehost::EncodeDone(staged.intent->id));
      Remember(staged.change.name, staged.change.fingerprint);
    }
    results.push_back(std::move(staged.result));
  }
  if (const int error = journal_.Append(done, false); error != 0) {
    log_('!', "cannot note finished changes in the journal: " + Reason(error));
  }
  staged_.clear();
  stagedBytes_ = 0;
  return results;
}

void JamArea::Remember(const std::string& name, std::uint64_t fingerprint) {
  present_.insert(fingerprint);
  if (const int error = record_.Remember(name, fingerprint, false); error != 0) {
    log_('!', name + ": cannot note it as screened: " + Reason(error));
  }
}

void JamArea::Finish() {
  if (Status status = base_->Sync(); !status.ok()) log_('!', "cannot sync the JAM base: " + status.reason());
  // The record, serial included, is durable before the journal goes: the
  // journal alone may know the serials the run gave out.
  const int error = record_.Compact([this](std::uint64_t fingerprint) { return present_.count(fingerprint) != 0; },
                                    true);
  if (error != 0) {
    log_('!', std::string("cannot rewrite the record of screened messages: ") + Reason(error));
    return;
  }
  if (!journalUsed_) return;
  std::vector<std::string> left;
  for (const ChangeIntent& intent : unfinished_) left.push_back(modulehost::EncodeIntent(intent));
  if (const int failed = journal_.Replace(left); failed != 0) {
    log_('!', "cannot tidy the journal " + journal_.path() + ": " + Reason(failed));
  }
}

}  // namespace listgate::jam
