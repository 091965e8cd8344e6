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
      record_(directory + "/" + kScreenedRecordName, files),
      journal_(directory + "/" + kJournalName, files),
      ourZone_(ourZone),
      log_(std::move(log)) {}

bool MsgArea::Open(bool dryRun, std::string& reason) {
  dryRun_ = dryRun;
  if (!area_.Lock(reason)) return false;
  int bad = 0;
  if (const int error = record_.Load(bad); error != 0) {
    reason = "cannot read the record of screened messages " + area_.PathOf(kScreenedRecordName) + ": " + Reason(error);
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
      StoredMessage notice;
      if (ParseBlob(blob, notice)) record_.RaiseSerial(SerialOf(ReadKludges(notice.text).msgid));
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

bool MsgArea::FinishPending(std::vector<ChangeIntent> pending, std::string& reason) {
  std::vector<AreaEntry> entries;
  if (!area_.TakeSnapshot(entries, reason, true)) return false;
  std::size_t finished = 0;
  std::vector<std::string> done;
  for (ChangeIntent& intent : pending) {
    if (Finish(intent, entries)) {
      ++finished;
      done.push_back(modulehost::EncodeDone(intent.id));
      Remember(intent.name, intent.fingerprint);
    } else {
      inHand_.insert(intent.fingerprint);
      unfinished_.push_back(std::move(intent));
    }
  }
  if (const int error = journal_.Append(done, false); error != 0) {
    log_('!', "cannot note finished changes in the journal: " + Reason(error));
  }
  if (finished > 0) log_('+', "finished " + std::to_string(finished) + " changes an earlier run began");
  if (!unfinished_.empty()) {
    log_('!', std::to_string(unfinished_.size()) + " changes an earlier run began are still unfinished");
  }
  return true;
}

// Finishes one change a run began: its notices first (those no message of
// the area carries), then its action, unless the message shows it already.
bool MsgArea::Finish(ChangeIntent& intent, const std::vector<AreaEntry>& entries) {
  std::map<std::string, bool> msgids;
  const AreaEntry* target = nullptr;
  StoredMessage current;
  FileFacts facts;
  for (const AreaEntry& entry : entries) {
    StoredMessage message;
    FileFacts entryFacts;
    std::string ignored;
    if (!area_.Read(entry, message, entryFacts, ignored)) continue;
    msgids[ReadKludges(message.text).msgid] = true;
    if (target == nullptr && Fingerprint(message) == intent.fingerprint) {
      target = &entry;
      current = std::move(message);
      facts = entryFacts;
    }
  }
  for (const std::string& blob : intent.notices) {
    StoredMessage notice;
    if (!ParseBlob(blob, notice)) {  // never the action without its notice
      log_('!', intent.name + ": a notice an earlier run began cannot be read from the journal; left as it is");
      return false;
    }
    const std::string msgid = ReadKludges(notice.text).msgid;
    if (msgids.count(msgid) != 0) continue;
    std::uint32_t number = 0;
    if (const int error = area_.StoreNew(notice, number); error != 0) {
      log_('!', intent.name + ": cannot store its notice, which an earlier run began: " + Reason(error));
      return false;
    }
    LogNumberingWarning();
    msgids[msgid] = true;
    Remember(std::to_string(number) + ".msg", Fingerprint(notice));
    log_('+', "notice " + std::to_string(number) + ".msg stored, which an earlier run began");
  }
  if (const int error = area_.Sync(); error != 0) {
    log_('!', intent.name + ": cannot sync the netmail directory: " + Reason(error));
    return false;
  }
  if (intent.action == Action::kKeep || target == nullptr) return true;  // nothing to do, or gone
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
  return true;
}

bool MsgArea::Read(std::size_t index, modulehost::AreaMessage& message, std::string& reason) {
  const AreaEntry& entry = snapshot_.at(index);
  message.name = entry.name;
  heldIndex_ = static_cast<std::size_t>(-1);
  if (!area_.Read(entry, held_.stored, held_.facts, reason)) return false;
  heldIndex_ = index;
  message.header = ModuleHeaderOf(held_.stored, ourZone_, held_.facts.modified);
  message.text = held_.stored.text;
  message.fingerprint = Fingerprint(held_.stored);
  present_.insert(message.fingerprint);
  return true;
}

bool MsgArea::WasScreened(const modulehost::AreaMessage& message) const {
  return record_.WasScreened(message.fingerprint) || inHand_.count(message.fingerprint) != 0;
}

void MsgArea::Stage(modulehost::Change change) {
  Staged staged;
  staged.change = std::move(change);
  if (staged.change.index != heldIndex_) {
    staged.result.failure = "not the message read last; left as it was";
    staged_.push_back(std::move(staged));
    return;
  }
  staged.held = held_;
  stagedBytes_ += held_.stored.text.size() + held_.stored.tail.size();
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
    for (const StoredMessage& notice : staged.notices) intent.notices.push_back(Text(SerializeStoredMessage(notice)));
    staged.intent = std::move(intent);
  }
  staged_.push_back(std::move(staged));
}

// A change that failed before its intent was on the disk: nothing of it
// happened, and the next run screens the message again.
void MsgArea::Fail(Staged& staged, const std::string& failure) {
  if (!staged.result.failure.empty()) return;
  staged.result.failure = failure;
  if (!staged.intent) return;
  staged.result.failure += "; the next run finishes it";
  inHand_.insert(staged.intent->fingerprint);
  unfinished_.push_back(*staged.intent);
}

std::vector<ChangeResult> MsgArea::Commit() {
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

  // 2. The new files aside, their data synced together.
  bool wroteAny = false;
  for (Staged& staged : staged_) {
    if (!ok(staged) || !staged.intent) continue;
    for (const StoredMessage& notice : staged.notices) {
      auto file = std::make_unique<files::AtomicFile>(files_);
      if (const int error = area_.WriteAside(notice, area_.noticeAccess(), false, *file); error != 0) {
        Fail(staged, "its notice could not be stored (" + Reason(error) + ")");
        break;
      }
      staged.noticeFiles.push_back(std::move(file));
      wroteAny = true;
    }
    if (ok(staged) && staged.change.action == Action::kRewrite) {
      const StoredMessage rewritten =
          RewriteStored(staged.held.stored, staged.change.changed.attr, staged.change.changed.dest.point);
      if (OnlyTheAttributesDiffer(staged.held.stored, rewritten)) {
        staged.attributes = fidonet::LoadLe16(rewritten.header.data() + kAttributeOffset);
        continue;
      }
      staged.rewrite = std::make_unique<files::AtomicFile>(files_);
      if (const int error = area_.WriteAside(rewritten, AccessOf(staged.held.facts), false, *staged.rewrite);
          error != 0) {
        Fail(staged, "cannot rewrite it (" + Reason(error) + ")");
      }
      wroteAny = true;
    }
  }
  if (wroteAny) {
    if (const int error = area_.SyncData(); error != 0) {
      for (Staged& staged : staged_) {
        if (ok(staged) && staged.intent) Fail(staged, "cannot make its changes durable (" + Reason(error) + ")");
      }
    }
  }

  // 3. The notices take their numbers; their names made durable.
  for (Staged& staged : staged_) {
    if (!ok(staged)) continue;
    for (std::size_t i = 0; i < staged.noticeFiles.size(); ++i) {
      std::uint32_t number = 0;
      if (const int error = area_.LinkNew(*staged.noticeFiles[i], number); error != 0) {
        Fail(staged, "its notice could not be stored (" + Reason(error) + ")");
        break;
      }
      const std::string name = std::to_string(number) + ".msg";
      staged.result.noticeNames.push_back(name);
      Remember(name, Fingerprint(staged.notices[i]));
    }
  }
  LogNumberingWarning();

  // 4. Then the messages themselves. Their new names need not wait for the
  // notices' names to be on the disk: the journal holds every notice, and a
  // run that finds a message marked or gone without its notice stores it.
  for (Staged& staged : staged_) {
    if (!ok(staged)) continue;
    const AreaEntry& entry = snapshot_.at(staged.change.index);
    int error = 0;
    if (staged.change.action == Action::kRewrite) {
      error = staged.attributes ? area_.PatchAttributes(entry, *staged.attributes)
                                : area_.ReplaceWith(*staged.rewrite, entry);
      if (error != 0) Fail(staged, "cannot rewrite it (" + Reason(error) + ")");
    } else if (staged.change.action == Action::kDelete) {
      error = area_.Remove(entry);
      if (error != 0) Fail(staged, "cannot delete it (" + Reason(error) + ")");
    }
  }
  // One sync for the names and the attribute words set in place.
  if (const int error = area_.SyncData(); error != 0) {
    for (Staged& staged : staged_) {
      if (ok(staged) && staged.intent) Fail(staged, "cannot make its changes durable (" + Reason(error) + ")");
    }
  }

  // 5. Done.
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

void MsgArea::LogNumberingWarning() {
  if (const std::string warning = area_.TakeNumberingWarning(); !warning.empty()) log_('!', warning);
}

void MsgArea::Remember(const std::string& name, std::uint64_t fingerprint) {
  present_.insert(fingerprint);
  if (const int error = record_.Remember(name, fingerprint, false); error != 0) {
    log_('!', name + ": cannot note it as screened: " + Reason(error));
  }
}

void MsgArea::Finish() {
  if (const int error = area_.Sync(); error != 0) {
    log_('!', std::string("cannot sync the netmail directory: ") + Reason(error));
  }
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

}  // namespace listgate::msgarea
