#include "jam/jam_area.h"

#include <dirent.h>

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

// A reason of the base without the "message N: " it starts with: the log
// names the message already.
std::string Damage(const Status& status, std::uint32_t number) {
  const std::string prefix = "message " + std::to_string(number) + ": ";
  const std::string& reason = status.reason();
  return reason.compare(0, prefix.size(), prefix) == 0 ? reason.substr(prefix.size()) : reason;
}

std::string CrossLinked(std::uint32_t owner) {
  return "its index record points at the header of message " + std::to_string(owner) +
         " (a cross-linked index)";
}

}  // namespace

std::string MessageName(std::uint32_t number) { return "#" + std::to_string(number); }

JamArea::JamArea(std::string basePath, std::uint16_t ourZone, files::FileSystem& files, FileOps* ops,
                 modulehost::AreaLog log)
    : basePath_(std::move(basePath)),
      ourZone_(ourZone),
      files_(files),
      ops_(ops),
      log_(log),
      book_(basePath_ + kScreenedRecordSuffix, basePath_ + kJournalSuffix, files, std::move(log)) {}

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
  // What a killed or failed writer left half done goes before anything is
  // read: a header no index points at, a torn tail, a wrong count.
  if (!dryRun && !TidyBase()) {
    reason = "cannot make the JAM base " + basePath_ + " whole again";
    return false;
  }
  const auto serialOf = [](const std::string& blob) -> std::uint32_t {
    NewMessage notice;
    return DecodeNotice(blob, notice) ? SerialOfMsgId(notice.header.First(kSubfieldMsgId)) : 0;
  };
  std::vector<ChangeIntent> pending;
  if (!book_.Open(dryRun, serialOf, pending, reason)) return false;
  if (pending.empty()) return true;
  return CompleteEarlierChanges(std::move(pending), reason);
}

// Every header the index points at, Deleted or not: a notice a tosser sent
// and deleted by its bit still counts as stored.
Status JamArea::Look(Present& present) const {
  std::vector<IndexEntry> entries;
  if (Status status = base_->ListMessages(entries); !status.ok()) return status;
  for (const IndexEntry& entry : entries) {
    HeaderRecord header;
    if (!base_->ReadHeader(entry, header).ok()) continue;
    if (header.fixed.messageNumber != entry.number) continue;  // cross-linked: another's header
    if (header.Has(kSubfieldMsgId)) present.msgids.emplace(std::string(header.First(kSubfieldMsgId)), entry.number);
    present.messages.emplace_back(entry.number, std::move(header));
  }
  return Status::Ok();
}

bool JamArea::CompleteEarlierChanges(std::vector<ChangeIntent> pending, std::string& reason) {
  Present present;
  if (Status status = Look(present); !status.ok()) {
    reason = "cannot read the JAM base " + basePath_ + ": " + status.reason();
    return false;
  }
  const auto readable = [](const std::string& blob) {
    NewMessage notice;
    return DecodeNotice(blob, notice);
  };
  book_.CompleteEarlierChanges(
      std::move(pending), readable, [&](ChangeIntent& intent) { return CompleteEarlierChange(intent, present); },
      [this] { TidyIfInterrupted(); });
  return true;
}

bool JamArea::TidyBase() {
  std::vector<std::string> repairs = base_->TakeRepairs();
  std::vector<std::string> more;
  const Status status = base_->Tidy(more);
  repairs.insert(repairs.end(), more.begin(), more.end());
  for (const std::string& repair : repairs) log_('!', "JAM base " + basePath_ + ": " + repair);
  if (!status.ok()) log_('!', "cannot make the JAM base " + basePath_ + " whole again: " + status.reason());
  return status.ok();
}

void JamArea::TidyIfInterrupted() {
  if (base_->interrupted()) {
    TidyBase();
    return;
  }
  for (const std::string& repair : base_->TakeRepairs()) log_('!', "JAM base " + basePath_ + ": " + repair);
}

// Completes one change an earlier run began: its notices first (those whose MSGID no
// header carries), then its action, unless the message shows it already.
bool JamArea::CompleteEarlierChange(const ChangeIntent& intent, Present& present) {
  std::vector<NewMessage> missing;
  for (const std::string& blob : intent.notices) {
    NewMessage notice;
    if (!DecodeNotice(blob, notice)) return false;  // the book hands over only readable ones
    // One there already is remembered as screened, as a run that is not
    // killed remembers it.
    const auto [found, added] = present.msgids.emplace(std::string(notice.header.First(kSubfieldMsgId)), 0);
    if (!added) {
      book_.Remember(MessageName(found->second), Fingerprint(notice.header, notice.text));
      continue;
    }
    missing.push_back(std::move(notice));
  }
  if (!missing.empty()) {
    std::vector<std::uint64_t> fingerprints;
    for (const NewMessage& notice : missing) fingerprints.push_back(Fingerprint(notice.header, notice.text));
    std::vector<std::uint32_t> numbers;
    Status status = base_->AppendMessages(std::move(missing), numbers);
    if (status.ok()) status = base_->Sync();
    if (!status.ok()) {
      log_('!', intent.name + ": cannot store its notice, which an earlier run began: " + status.reason());
      return false;
    }
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      book_.Remember(MessageName(numbers[i]), fingerprints[i]);
      log_('+', "notice " + MessageName(numbers[i]) + " stored, which an earlier run began");
    }
  }
  if (intent.action == Action::kKeep) return true;
  // The message, found by what never changes; one that is live before one
  // deleted by its bit alone.
  const HeaderRecord* target = nullptr;
  std::uint32_t number = 0;
  for (const auto& [candidate, header] : present.messages) {
    // The header's part is the whole fingerprint of a message with a MSGID,
    // and what a journal of an earlier version holds; else the body counts.
    if (Fingerprint(header) != intent.fingerprint) {
      std::string stored;
      if (header.Has(kSubfieldMsgId) || !base_->ReadText(candidate, header.fixed, stored).ok() ||
          Fingerprint(header, stored) != intent.fingerprint) {
        continue;
      }
    }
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
    } else if (header.fixed.messageNumber != index.number) {
      // A cross-linked index record: the message is another's, read (and
      // given its notice) under its own number. Found here, before any
      // notice, not when its change is refused after one.
      entry.damage = CrossLinked(header.fixed.messageNumber);
    } else {
      entry.header = std::move(header);
    }
    snapshot_.push_back(std::move(entry));
  }
  count = snapshot_.size();
  // Room for a change of every message at once, reserved rather than grown.
  if (!dryRun_) staged_.reserve(count);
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
  message.fingerprint = Fingerprint(*entry.header, stored);
  book_.ClaimEarlier(message.name, Fingerprint(*entry.header), message.fingerprint);
  book_.NotePresent(message.fingerprint);
  return true;
}

bool JamArea::WasScreened(const modulehost::AreaMessage& message) const {
  return book_.WasScreened(message.fingerprint);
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
  // The header as read is wanted only by a rewrite.
  if (staged.change.action == Action::kRewrite) {
    staged.header = *entry.header;
    stagedBytes_ += static_cast<std::size_t>(SubfieldBytes(staged.header.subfields));
  }
  const std::time_t now = std::time(nullptr);
  for (const modulehost::Notice& notice : staged.change.notices) {
    staged.notices.push_back(ComposeNotice(notice.header, notice.text, book_.TakeSerial(now), now));
    // The notice's control lines become its header's subfields. More than a
    // header holds would fail every notice of the batch, and the journal's
    // copy could not be read back: refused here, before any intent.
    if (const std::uint64_t bytes = SubfieldBytes(staged.notices.back().header.subfields); bytes > kMaxSubfieldLen) {
      staged.result.failure = "its notice could not be stored (its control lines would fill " +
                              std::to_string(bytes) + " bytes of header subfields, more than " +
                              std::to_string(kMaxSubfieldLen) + ")";
      staged.notices.clear();
      staged_.push_back(std::move(staged));
      return;
    }
    stagedBytes_ += 2 * staged.notices.back().text.size();
  }
  std::vector<std::string> notices;
  for (const NewMessage& notice : staged.notices) notices.push_back(EncodeNotice(notice));
  book_.Intend(staged, std::move(notices));
  staged_.push_back(std::move(staged));
}

// Appends the notices of every change in `with`, all at once.
void JamArea::StoreNotices(std::vector<Staged*>& with) {
  std::vector<NewMessage> batch;
  std::vector<std::uint64_t> fingerprints;
  for (Staged* staged : with) {
    for (NewMessage& notice : staged->notices) {
      fingerprints.push_back(Fingerprint(notice.header, notice.text));
      batch.push_back(std::move(notice));
    }
  }
  if (batch.empty()) return;
  std::vector<std::uint32_t> numbers;
  if (Status status = base_->AppendMessages(std::move(batch), numbers); !status.ok()) {
    for (Staged* staged : with) book_.Fail(*staged, "its notice could not be stored (" + status.reason() + ")");
    return;
  }
  std::size_t next = 0;
  for (Staged* staged : with) {
    for (std::size_t i = 0; i < staged->notices.size(); ++i, ++next) {
      const std::string name = MessageName(numbers[next]);
      staged->result.noticeNames.push_back(name);
      book_.Remember(name, fingerprints[next]);
    }
  }
}

// Marks, readdresses and deletes the messages of the changes still going;
// the readdressed ones all at once.
void JamArea::CarryOutActions() {
  std::vector<NewHeader> grown;
  std::vector<Staged*> growing;
  std::vector<std::pair<std::uint32_t, FixedHeader>> marks;
  std::vector<Staged*> marking;
  for (Staged& staged : staged_) {
    if (!staged.ok()) continue;
    if (staged.change.action == Action::kRewrite) {
      HeaderRecord rewritten = RewriteHeader(staged.header, staged.change.changed.attr,
                                             staged.change.changed.dest.point);
      if (rewritten.subfields != staged.header.subfields) {
        grown.push_back(NewHeader{staged.number, std::move(rewritten)});
        growing.push_back(&staged);
      } else if (rewritten.fixed != staged.header.fixed) {
        marks.emplace_back(staged.number, rewritten.fixed);
        marking.push_back(&staged);
      }
    } else if (staged.change.action == Action::kDelete) {
      if (Status status = base_->DeleteMessage(staged.number); !status.ok()) {
        book_.Fail(staged, "cannot delete it (" + status.reason() + ")");
      }
    }
  }
  if (!marks.empty()) {
    std::vector<Status> results;
    base_->UpdateFixedHeaders(marks, results);
    for (std::size_t i = 0; i < marking.size(); ++i) {
      if (!results[i].ok()) book_.Fail(*marking[i], "cannot rewrite it (" + results[i].reason() + ")");
    }
  }
  if (grown.empty()) return;
  if (Status status = base_->ReplaceHeaders(std::move(grown)); !status.ok()) {
    for (Staged* staged : growing) book_.Fail(*staged, "cannot readdress it (" + status.reason() + ")");
  }
}

std::vector<ChangeResult> JamArea::Commit() {
  // 1. What is about to happen, on the disk first.
  book_.WriteIntents(modulehost::StagedChanges(staged_));

  // 2. The notices, then 3. the messages themselves. The messages need not
  // wait for the notices' index records to be on the disk: the journal holds
  // every notice, and a run that finds a message marked or gone without its
  // notice stores it.
  std::vector<Staged*> withNotices;
  for (Staged& staged : staged_) {
    if (staged.going() && !staged.notices.empty()) withNotices.push_back(&staged);
  }
  StoreNotices(withNotices);
  CarryOutActions();
  if (Status status = base_->Sync(); !status.ok()) {
    for (Staged& staged : staged_) {
      if (staged.going()) book_.Fail(staged, "cannot sync the JAM base (" + status.reason() + ")");
    }
  }
  // A failed write may have left part of a change: cut off or retired while
  // the lock still keeps every other writer out.
  TidyIfInterrupted();

  // 4. Done.
  std::vector<ChangeResult> results = book_.NoteOutcomes(modulehost::StagedChanges(staged_));
  staged_.clear();
  stagedBytes_ = 0;
  return results;
}

int JamArea::Finish() {
  int failures = 0;
  if (Status status = base_->Sync(); !status.ok()) {
    log_('!', "cannot sync the JAM base: " + status.reason());
    ++failures;
  }
  TidyIfInterrupted();
  return failures + book_.RewriteLogs();
}

}  // namespace listgate::jam
