#include "msgarea/msg_area.h"

#include <cstring>
#include <ctime>
#include <map>

#include "fidonet/little_endian.h"
#include "fidonet/numbers.h"
#include "msgarea/kludges.h"

namespace listgate::msgarea {
namespace {

using modulehost::Action;
using modulehost::ChangeIntent;
using modulehost::ChangeResult;

std::string Reason(int error) { return FailureText(error); }

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The serial of a notice of ours: the last word of its MSGID.
std::uint32_t SerialOf(const std::string& msgid) {
  const std::size_t blank = msgid.rfind(' ');
  if (blank == std::string::npos) return 0;
  return static_cast<std::uint32_t>(fidonet::ParseHex(msgid.substr(blank + 1), 0xFFFFFFFFu).value_or(0));
}

bool ParseBlob(const std::string& blob, StoredMessage& message) {
  std::string ignored;
  return ParseStoredMessage({reinterpret_cast<const std::uint8_t*>(blob.data()), blob.size()}, message, ignored);
}

// A rewrite that changes the attribute word and nothing else can be made in
// place.
bool OnlyTheAttributesDiffer(const StoredMessage& stored, const StoredMessage& rewritten) {
  if (stored.text != rewritten.text || stored.tail != rewritten.tail) return false;
  for (std::size_t i = 0; i < kHeaderSize; ++i) {
    if (i != kAttributeOffset && i != kAttributeOffset + 1 && stored.header[i] != rewritten.header[i]) return false;
  }
  return true;
}

}  // namespace

MsgArea::MsgArea(const std::string& directory, std::uint16_t ourZone, files::FileSystem& files,
                 modulehost::AreaLog log)
    : files_(files),
      area_(directory, files),
      book_(directory + "/" + kScreenedRecordName, directory + "/" + kJournalName, files, log),
      ourZone_(ourZone),
      log_(std::move(log)) {}

bool MsgArea::Open(bool dryRun, std::string& reason) {
  dryRun_ = dryRun;
  if (!area_.Lock(reason)) return false;
  // An area the run cannot change stops it before anything, as a JAM base
  // it cannot open for writing does: no run could store a notice, and each
  // would fail every message it bounces. A dry run changes nothing.
  if (!dryRun) {
    if (const int error = files_.CheckWritableFolder(area_.directory()); error != 0) {
      reason = "cannot change the netmail directory " + area_.directory() + ": " + Reason(error);
      return false;
    }
  }
  const auto serialOf = [](const std::string& blob) -> std::uint32_t {
    StoredMessage notice;
    return ParseBlob(blob, notice) ? SerialOf(ReadKludges(notice.text).msgid) : 0;
  };
  std::vector<ChangeIntent> pending;
  if (!book_.Open(dryRun, serialOf, pending, reason)) return false;
  if (pending.empty()) return true;
  return CompleteEarlierChanges(std::move(pending), reason);
}

bool MsgArea::CompleteEarlierChanges(std::vector<ChangeIntent> pending, std::string& reason) {
  Present present;
  if (!area_.TakeSnapshot(present.entries, reason, true)) return false;
  for (std::size_t i = 0; i < present.entries.size(); ++i) {
    StoredMessage message;
    FileFacts facts;
    std::string ignored;
    if (!area_.Read(present.entries[i], message, facts, ignored)) continue;
    present.msgids.emplace(ReadKludges(message.text).msgid, present.entries[i].name);
    present.fingerprints.emplace(Fingerprint(message), i);
    present.fingerprints.emplace(EarlierFingerprint(message), i);  // as a journal of an earlier version has it
  }
  const auto readable = [](const std::string& blob) {
    StoredMessage notice;
    return ParseBlob(blob, notice);
  };
  book_.CompleteEarlierChanges(std::move(pending), readable,
                               [&](ChangeIntent& intent) { return CompleteEarlierChange(intent, present); });
  return true;
}

// Completes one change an earlier run began: its notices first (those no message of
// the area carries), then its action, unless the message shows it already.
// A notice found in the area is remembered as screened, as a run that is not
// killed remembers it.
bool MsgArea::CompleteEarlierChange(ChangeIntent& intent, Present& present) {
  for (const std::string& blob : intent.notices) {
    StoredMessage notice;
    if (!ParseBlob(blob, notice)) return false;  // the book hands over only readable ones
    const std::string msgid = ReadKludges(notice.text).msgid;
    if (const auto found = present.msgids.find(msgid); found != present.msgids.end()) {
      book_.Remember(found->second, Fingerprint(notice));
      continue;
    }
    std::uint32_t number = 0;
    if (const int error = area_.StoreNew(notice, number); error != 0) {
      log_('!', intent.name + ": cannot store its notice, which an earlier run began: " + Reason(error));
      return false;
    }
    LogNumberingWarning();
    const std::string name = std::to_string(number) + ".msg";
    present.msgids.emplace(msgid, name);
    book_.Remember(name, Fingerprint(notice));
    log_('+', "notice " + name + " stored, which an earlier run began");
  }
  if (const int error = area_.Sync(); error != 0) {
    log_('!', intent.name + ": cannot sync the netmail directory: " + Reason(error));
    return false;
  }
  const auto found = present.fingerprints.find(intent.fingerprint);
  if (intent.action == Action::kKeep || found == present.fingerprints.end()) return true;  // nothing to do, or gone
  const AreaEntry* target = &present.entries[found->second];
  StoredMessage current;
  FileFacts facts;
  std::string ignored;
  if (!area_.Read(*target, current, facts, ignored)) return true;  // gone since
  int error = 0;
  if (intent.action == Action::kDelete) {
    error = area_.Remove(*target);
  } else {
    const StoredMessage rewritten = RewriteStored(current, intent.attr, intent.destPoint);
    if (SerializeStoredMessage(rewritten) == SerializeStoredMessage(current)) return true;
    error = area_.Replace(*target, rewritten, AccessOf(facts));
  }
  if (error == 0) error = area_.Sync();
  if (error != 0) {
    log_('!', intent.name + ": cannot finish what an earlier run began: " + Reason(error));
    return false;
  }
  log_('+', target->name + (intent.action == Action::kDelete ? " deleted" : " rewritten") +
                ", which an earlier run began");
  return true;
}

bool MsgArea::Snapshot(std::size_t& count, std::string& reason) {
  // A dry run leaves even a killed run's temporary files where they are.
  if (!area_.TakeSnapshot(snapshot_, reason, !dryRun_)) return false;
  count = snapshot_.size();
  // Room for a change of every message at once, reserved rather than grown
  // (each growth copies every change staged so far).
  if (!dryRun_) staged_.reserve(count);
  return true;
}

bool MsgArea::Read(std::size_t index, modulehost::AreaMessage& message, std::string& reason) {
  const AreaEntry& entry = snapshot_.at(index);
  message.name = entry.name;
  heldIndex_ = static_cast<std::size_t>(-1);
  if (!area_.Read(entry, held_.stored, held_.facts, reason)) return false;
  const auto [first, added] = filesRead_.emplace(std::pair(held_.facts.device, held_.facts.inode), entry.name);
  if (!added) {
    reason = "another name of " + first->second + " (a hard link to the same file), screened under that name";
    return false;
  }
  heldIndex_ = index;
  message.header = ModuleHeaderOf(held_.stored, ourZone_, held_.facts.modified);
  message.text = held_.stored.text;
  message.fingerprint = Fingerprint(held_.stored);
  book_.ClaimEarlier(entry.name, EarlierFingerprint(held_.stored), message.fingerprint);
  book_.NotePresent(message.fingerprint);
  return true;
}

bool MsgArea::WasScreened(const modulehost::AreaMessage& message) const {
  return book_.WasScreened(message.fingerprint);
}

void MsgArea::Stage(modulehost::Change change) {
  Staged staged;
  staged.change = std::move(change);
  if (staged.change.index != heldIndex_) {
    staged.result.failure = "not the message read last; left as it was";
    staged_.push_back(std::move(staged));
    return;
  }
  // The message as read is wanted only by a change that touches it: a batch
  // of thousands of messages kept whole would be memory the run fills page
  // by page for nothing.
  if (staged.change.action != Action::kKeep) {
    staged.held = held_;
    stagedBytes_ += held_.stored.text.size() + held_.stored.tail.size();
  }
  const std::time_t now = std::time(nullptr);
  for (const modulehost::Notice& notice : staged.change.notices) {
    staged.notices.push_back(ComposeNotice(notice.header, notice.text, book_.TakeSerial(now), now));
    stagedBytes_ += 2 * staged.notices.back().text.size();
  }
  std::vector<std::string> notices;
  for (const StoredMessage& notice : staged.notices) notices.push_back(Text(SerializeStoredMessage(notice)));
  book_.Intend(staged, std::move(notices));
  staged_.push_back(std::move(staged));
}

std::vector<ChangeResult> MsgArea::Commit() {
  // 1. What is about to happen, on the disk first.
  book_.WriteIntents(modulehost::StagedChanges(staged_));

  // 2. The new files aside, their data synced together.
  bool wroteAny = false;
  for (Staged& staged : staged_) {
    if (!staged.going()) continue;
    for (const StoredMessage& notice : staged.notices) {
      auto file = std::make_unique<files::AtomicFile>(files_);
      if (const int error = area_.WriteAside(notice, area_.noticeAccess(), false, *file); error != 0) {
        book_.Fail(staged, "its notice could not be stored (" + Reason(error) + ")");
        break;
      }
      staged.noticeFiles.push_back(std::move(file));
      wroteAny = true;
    }
    if (staged.ok() && staged.change.action == Action::kRewrite) {
      const StoredMessage rewritten =
          RewriteStored(staged.held.stored, staged.change.changed.attr, staged.change.changed.dest.point);
      if (OnlyTheAttributesDiffer(staged.held.stored, rewritten)) {
        staged.attributes = fidonet::LoadLe16(rewritten.header.data() + kAttributeOffset);
        continue;
      }
      staged.rewrite = std::make_unique<files::AtomicFile>(files_);
      if (const int error = area_.WriteAside(rewritten, AccessOf(staged.held.facts), false, *staged.rewrite);
          error != 0) {
        book_.Fail(staged, "cannot rewrite it (" + Reason(error) + ")");
      }
      wroteAny = true;
    }
  }
  if (wroteAny) {
    if (const int error = area_.SyncData(); error != 0) {
      for (Staged& staged : staged_) {
        if (staged.going()) book_.Fail(staged, "cannot make its changes durable (" + Reason(error) + ")");
      }
    }
  }

  // 3. The notices take their numbers; their names made durable.
  for (Staged& staged : staged_) {
    if (!staged.ok()) continue;
    for (std::size_t i = 0; i < staged.noticeFiles.size(); ++i) {
      std::uint32_t number = 0;
      if (const int error = area_.LinkNew(*staged.noticeFiles[i], number); error != 0) {
        book_.Fail(staged, "its notice could not be stored (" + Reason(error) + ")");
        break;
      }
      const std::string name = std::to_string(number) + ".msg";
      staged.result.noticeNames.push_back(name);
      book_.Remember(name, Fingerprint(staged.notices[i]));
    }
  }
  LogNumberingWarning();

  // 4. Then the messages themselves. Their new names need not wait for the
  // notices' names to be on the disk: the journal holds every notice, and a
  // run that finds a message marked or gone without its notice stores it.
  bool changedAny = wroteAny;
  for (Staged& staged : staged_) {
    if (!staged.ok()) continue;
    changedAny = changedAny || staged.change.action != Action::kKeep;
    const AreaEntry& entry = snapshot_.at(staged.change.index);
    int error = 0;
    // By the name it read, on the file it read: a tool that renumbered the
    // area meanwhile leaves the change to the next run, which finds the
    // message by its fingerprint.
    if (staged.change.action != Action::kKeep) {
      if (error = area_.CheckSameFile(entry, staged.held.facts); error != 0) {
        book_.Fail(staged, "cannot " + std::string(staged.change.action == Action::kDelete ? "delete" : "rewrite") +
                               " it (" + Reason(error) + ")");
        continue;
      }
    }
    if (staged.change.action == Action::kRewrite) {
      error = staged.attributes ? area_.PatchAttributes(entry, *staged.attributes)
                                : area_.ReplaceWith(*staged.rewrite, entry);
      if (error != 0) book_.Fail(staged, "cannot rewrite it (" + Reason(error) + ")");
    } else if (staged.change.action == Action::kDelete) {
      error = area_.Remove(entry);
      if (error != 0) book_.Fail(staged, "cannot delete it (" + Reason(error) + ")");
    }
  }
  // One sync for the names and the attribute words set in place (none for a
  // batch that changed nothing: a sync of the whole file system waits for
  // every other program's writes too).
  if (const int error = changedAny ? area_.SyncData() : 0; error != 0) {
    for (Staged& staged : staged_) {
      if (staged.going()) book_.Fail(staged, "cannot make its changes durable (" + Reason(error) + ")");
    }
  }

  // 5. Done.
  std::vector<ChangeResult> results = book_.NoteOutcomes(modulehost::StagedChanges(staged_));
  staged_.clear();
  stagedBytes_ = 0;
  return results;
}

void MsgArea::LogNumberingWarning() {
  if (const std::string warning = area_.TakeNumberingWarning(); !warning.empty()) log_('!', warning);
}

int MsgArea::Finish() {
  int failures = 0;
  if (const int error = area_.Sync(); error != 0) {
    log_('!', std::string("cannot sync the netmail directory: ") + Reason(error));
    ++failures;
  }
  return failures + book_.RewriteLogs();
}

}  // namespace listgate::msgarea
