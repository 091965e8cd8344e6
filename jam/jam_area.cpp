#include "jam/jam_area.h"

#include <dirent.h>

#include <ctime>
#include <utility>

#include "files/temporary_name.h"

#include "jam/jam_files.h"
#include "jam/jam_layout.h"
#include "jam/jam_netmail.h"

namespace listgate::jam {
namespace {

using modulehost::Action;
using modulehost::ChangeOutcome;
using modulehost::StagedChange;
using modulehost::WorkOf;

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
    : JournaledArea(basePath + kScreenedRecordSuffix, basePath + kJournalSuffix, files, std::move(log)),
      basePath_(std::move(basePath)),
      ourZone_(ourZone),
      files_(files),
      ops_(ops) {}

bool JamArea::Lock(std::string& reason) {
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
  return true;
}

// What a killed or failed writer left half done goes before anything is
// read: a header no index points at, a torn tail, a wrong count.
bool JamArea::MakeReadyForChanges(std::string& reason) {
  if (TidyBase()) return true;
  reason = "cannot make the JAM base " + basePath_ + " whole again";
  return false;
}

bool JamArea::TidyBase() {
  std::vector<std::string> repairs = base_->TakeRepairs();
  std::vector<std::string> more;
  const Status status = base_->Tidy(more);
  repairs.insert(repairs.end(), more.begin(), more.end());
  for (const std::string& repair : repairs) Log('!', "JAM base " + basePath_ + ": " + repair);
  if (!status.ok()) Log('!', "cannot make the JAM base " + basePath_ + " whole again: " + status.reason());
  return status.ok();
}

void JamArea::TidyAfterFailedWrites() {
  if (base_->interrupted()) {
    TidyBase();
    return;
  }
  for (const std::string& repair : base_->TakeRepairs()) Log('!', "JAM base " + basePath_ + ": " + repair);
}

std::optional<modulehost::JournalNotice> JamArea::ReadJournalNotice(const std::string& stored) const {
  NewMessage notice;
  if (!DecodeNotice(stored, notice)) return std::nullopt;
  return modulehost::JournalNotice{std::string(notice.header.First(kSubfieldMsgId)),
                                   Fingerprint(notice.header, notice.text)};
}

// Every header the index points at, Deleted or not: a notice a tosser sent
// and deleted by its bit still counts as stored.
bool JamArea::FindPresent(std::vector<modulehost::PresentMessage>& present, std::string& reason) {
  present_.clear();
  std::vector<IndexEntry> entries;
  if (Status status = base_->ListMessages(entries); !status.ok()) {
    reason = "cannot read the JAM base " + basePath_ + ": " + status.reason();
    return false;
  }
  for (const IndexEntry& entry : entries) {
    HeaderRecord header;
    if (!base_->ReadHeader(entry, header).ok()) continue;
    if (header.fixed.messageNumber != entry.number) continue;  // cross-linked: another's header
    modulehost::PresentMessage message;
    message.name = MessageName(entry.number);
    message.msgid = std::string(header.First(kSubfieldMsgId));
    message.deleted = header.fixed.deleted();
    message.place = present_.size();
    // The header's part is the whole fingerprint of a message with a MSGID,
    // and what a journal of an earlier version holds; else the body counts.
    message.fingerprints.push_back(Fingerprint(header));
    if (std::string text; !header.Has(kSubfieldMsgId) && base_->ReadText(entry.number, header.fixed, text).ok()) {
      message.fingerprints.push_back(Fingerprint(header, text));
    }
    present.push_back(std::move(message));
    present_.push_back(entry.number);
  }
  // A notice found here is no more durable than the killed run left it: the
  // sync before the action it covers must take it along.
  base_->SyncAllNext();
  return true;
}

bool JamArea::StoreJournalNotices(const std::vector<std::string>& notices, std::vector<std::string>& names,
                                  std::string& failure) {
  std::vector<NewMessage> batch;
  for (const std::string& stored : notices) {
    NewMessage notice;
    if (!DecodeNotice(stored, notice)) {
      failure = "its copy in the journal cannot be read";
      return false;
    }
    batch.push_back(std::move(notice));
  }
  std::vector<std::uint32_t> numbers;
  if (Status status = base_->AppendMessages(std::move(batch), numbers); !status.ok()) {
    failure = status.reason();
    return false;
  }
  for (const std::uint32_t number : numbers) names.push_back(MessageName(number));
  return true;
}

// The header message `number` has now: the one FindPresent read may be
// stale by an earlier change of the same message. Nothing when it is gone.
std::optional<HeaderRecord> JamArea::CurrentHeader(std::uint32_t number, std::string& failure) const {
  Message message;
  const Status status = base_->ReadMessage(number, message);
  if (status.kind() == Status::Kind::kNotFound) return std::nullopt;
  if (!status.ok()) {
    failure = status.reason();
    return std::nullopt;
  }
  return std::move(message.header);
}

ChangeOutcome JamArea::Rewrite(const modulehost::PresentMessage& message, std::uint32_t attr, std::uint16_t destPoint,
                               std::string& failure) {
  const std::uint32_t number = present_.at(message.place);
  const std::optional<HeaderRecord> current = CurrentHeader(number, failure);
  if (!current) return failure.empty() ? ChangeOutcome::kNothingToDo : ChangeOutcome::kFailed;
  if (current->fixed.deleted()) return ChangeOutcome::kNothingToDo;  // deleted since
  const HeaderRecord rewritten = RewriteHeader(*current, attr, destPoint);
  if (rewritten == *current) return ChangeOutcome::kNothingToDo;
  const Status status = rewritten.subfields != current->subfields ? base_->ReplaceHeader(number, rewritten)
                                                                  : base_->UpdateFixedHeader(number, rewritten.fixed);
  if (!status.ok()) {
    failure = status.reason();
    return ChangeOutcome::kFailed;
  }
  return ChangeOutcome::kDone;
}

ChangeOutcome JamArea::Delete(const modulehost::PresentMessage& message, std::string& failure) {
  // Deleted by its bit alone, it still has its index slot: cleared, as a
  // run that is not stopped leaves it. A slot cleared already (by an earlier
  // change of the same message) holds nothing to delete.
  const Status status = base_->DeleteMessage(present_.at(message.place));
  if (status.kind() == Status::Kind::kNotFound) return ChangeOutcome::kNothingToDo;
  if (!status.ok()) {
    failure = status.reason();
    return ChangeOutcome::kFailed;
  }
  return ChangeOutcome::kDone;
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

bool JamArea::ListMessages(bool sweep, std::size_t& count, std::string& reason) {
  if (sweep) SweepLeftOvers();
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
  return true;
}

bool JamArea::ReadMessage(std::size_t index, modulehost::AreaMessage& message, std::uint64_t& earlierFingerprint,
                          std::string& reason) {
  Entry& entry = snapshot_.at(index);
  const std::uint32_t number = entry.index.number;
  message.name = MessageName(number);
  if (!entry.header) {
    reason = entry.damage;
    return false;
  }
  std::string stored;
  if (Status status = base_->ReadText(number, entry.header->fixed, stored); !status.ok()) {
    reason = Damage(status, number);
    return false;
  }
  message.header = ModuleHeaderOf(*entry.header, ourZone_);
  message.text = ModuleTextOf(*entry.header, stored, message.header);
  earlierFingerprint = Fingerprint(*entry.header);
  message.fingerprint = Fingerprint(*entry.header, stored, earlierFingerprint);
  return true;
}

std::size_t JamArea::Compose(StagedChange& staged, std::vector<std::string>& notices) {
  const Entry& entry = snapshot_.at(staged.change.index);
  auto work = std::make_unique<Work>();
  work->number = entry.index.number;
  std::size_t bytes = 0;
  // The header as read is wanted only by a rewrite.
  if (staged.change.action == Action::kRewrite) {
    work->header = std::make_unique<HeaderRecord>(*entry.header);
    bytes += static_cast<std::size_t>(SubfieldBytes(work->header->subfields));
  }
  const std::time_t now = std::time(nullptr);
  for (const modulehost::Notice& notice : staged.change.notices) {
    const NewMessage composed = ComposeNotice(notice.header, notice.text, TakeSerial(now), now);
    // The notice's control lines become its header's subfields. More than a
    // header holds would fail every notice of the batch, and the journal's
    // copy could not be read back: refused here, before any intent.
    if (const std::uint64_t size = SubfieldBytes(composed.header.subfields); size > kMaxSubfieldLen) {
      staged.result.failure = "its notice could not be stored (its control lines would fill " +
                              std::to_string(size) + " bytes of header subfields, more than " +
                              std::to_string(kMaxSubfieldLen) + ")";
      return bytes;
    }
    bytes += 2 * composed.text.size();
    notices.push_back(EncodeNotice(composed));
  }
  staged.work = std::move(work);
  return bytes;
}

// The notices of every change, appended all at once.
void JamArea::StoreNotices(const std::vector<StagedChange*>& going) {
  std::vector<StagedChange*> with;
  std::vector<NewMessageView> batch;  // their texts in the intents' bytes
  std::vector<std::uint64_t> fingerprints;
  for (StagedChange* staged : going) {
    const std::vector<std::string>& held = staged->intent->notices;
    if (held.empty()) continue;
    std::vector<NewMessageView> notices(held.size());
    bool whole = true;
    for (std::size_t i = 0; whole && i < held.size(); ++i) whole = DecodeNotice(held[i], notices[i]);
    if (!whole) {  // its own bytes of a moment ago: never seen
      Fail(*staged, "its notice could not be read back from the journal's bytes");
      continue;
    }
    with.push_back(staged);
    for (NewMessageView& notice : notices) {
      fingerprints.push_back(Fingerprint(notice.header, notice.text));
      batch.push_back(std::move(notice));
    }
  }
  if (batch.empty()) return;
  std::vector<std::uint32_t> numbers;
  if (Status status = base_->AppendMessageViews(std::move(batch), numbers); !status.ok()) {
    for (StagedChange* staged : with) Fail(*staged, "its notice could not be stored (" + status.reason() + ")");
    return;
  }
  std::size_t next = 0;
  for (StagedChange* staged : with) {
    for (std::size_t i = 0; i < staged->intent->notices.size(); ++i, ++next) {
      NoticeStored(*staged, MessageName(numbers[next]), fingerprints[next]);
    }
  }
}

// Marks, readdresses and deletes the messages; the readdressed ones all at
// once.
void JamArea::CarryOutActions(const std::vector<StagedChange*>& going) {
  std::vector<NewHeader> grown;
  std::vector<StagedChange*> growing;
  std::vector<std::pair<std::uint32_t, FixedHeader>> marks;
  std::vector<StagedChange*> marking;
  for (StagedChange* staged : going) {
    const Work& work = WorkOf<Work>(*staged);
    if (staged->change.action == Action::kRewrite) {
      HeaderRecord rewritten = RewriteHeader(*work.header, staged->change.attr, staged->change.destPoint);
      if (rewritten.subfields != work.header->subfields) {
        grown.push_back(NewHeader{work.number, std::move(rewritten)});
        growing.push_back(staged);
      } else if (rewritten.fixed != work.header->fixed) {
        marks.emplace_back(work.number, rewritten.fixed);
        marking.push_back(staged);
      }
    } else if (staged->change.action == Action::kDelete) {
      if (Status status = base_->DeleteMessage(work.number); !status.ok()) {
        Fail(*staged, "cannot delete it (" + status.reason() + ")");
      }
    }
  }
  // The marks in one call: the base header and the index read once, the
  // base header written once.
  if (!marks.empty()) {
    std::vector<Status> results;
    base_->UpdateFixedHeaders(marks, results);
    for (std::size_t i = 0; i < marking.size(); ++i) {
      if (!results[i].ok()) Fail(*marking[i], "cannot rewrite it (" + results[i].reason() + ")");
    }
  }
  if (grown.empty()) return;
  if (Status status = base_->ReplaceHeaders(std::move(grown)); !status.ok()) {
    for (StagedChange* staged : growing) Fail(*staged, "cannot readdress it (" + status.reason() + ")");
  }
}

bool JamArea::Sync(std::string& failure) {
  if (Status status = base_->Sync(); !status.ok()) {
    failure = status.reason();
    return false;
  }
  return true;
}

}  // namespace listgate::jam
