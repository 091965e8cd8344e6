#include "msgarea/msg_area.h"

#include <cstring>
#include <ctime>
#include <map>

#include "fidonet/little_endian.h"
#include "msgarea/kludges.h"

namespace listgate::msgarea {
namespace {

using modulehost::Action;
using modulehost::ChangeOutcome;
using modulehost::StagedChange;
using modulehost::WorkOf;

std::string Reason(int error) { return FailureText(error); }

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

bool ParseJournalCopy(const std::string& stored, StoredMessage& message) {
  std::string ignored;
  return ParseStoredMessage({reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size()}, message, ignored);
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
    : JournaledArea(directory + "/" + kScreenedRecordName, directory + "/" + kJournalName, files, std::move(log)),
      files_(files),
      area_(directory, files),
      ourZone_(ourZone) {}

bool MsgArea::Lock(std::string& reason) { return area_.Lock(reason); }

bool MsgArea::MakeReadyForChanges(std::string& reason) {
  // An area the run cannot change stops it before anything, as a JAM base
  // it cannot open for writing does: no run could store a notice, and each
  // would fail every message it bounces. Its files are whole already: each
  // is written aside and takes its name whole.
  if (const int error = files_.CheckWritableFolder(area_.directory()); error != 0) {
    reason = "cannot change the netmail directory " + area_.directory() + ": " + Reason(error);
    return false;
  }
  return true;
}

std::optional<modulehost::JournalNotice> MsgArea::ReadJournalNotice(const std::string& stored) const {
  StoredMessage notice;
  if (!ParseJournalCopy(stored, notice)) return std::nullopt;
  return modulehost::JournalNotice{ReadKludges(notice.text).msgid, Fingerprint(notice)};
}

bool MsgArea::FindPresent(std::vector<modulehost::PresentMessage>& present, std::string& reason) {
  present_.clear();
  if (!area_.TakeSnapshot(present_, reason, true)) return false;
  for (std::size_t i = 0; i < present_.size(); ++i) {
    StoredMessage message;
    FileFacts facts;
    std::string ignored;
    if (!area_.Read(present_[i], message, facts, ignored)) continue;
    // Its fingerprint as a journal of an earlier version has it, too.
    present.push_back({present_[i].name, ReadKludges(message.text).msgid,
                       {Fingerprint(message), EarlierFingerprint(message)}, false, i});
  }
  // A notice a killed run linked may have its name in the system's cache
  // alone: the sync before the action it covers must take it along.
  changed_ = true;
  return true;
}

bool MsgArea::StoreJournalNotices(const std::vector<std::string>& notices, std::vector<std::string>& names,
                                  std::string& failure) {
  for (const std::string& stored : notices) {
    StoredMessage notice;
    if (!ParseJournalCopy(stored, notice)) {
      failure = "its copy in the journal cannot be read";
      return false;
    }
    std::uint32_t number = 0;
    const int error = area_.StoreNew(notice, number);
    LogNumberingWarning();
    if (error != 0) {
      failure = Reason(error);
      return false;
    }
    changed_ = true;
    names.push_back(std::to_string(number) + ".msg");
  }
  return true;
}

ChangeOutcome MsgArea::Rewrite(const modulehost::PresentMessage& message, std::uint32_t attr, std::uint16_t destPoint,
                               std::string& failure) {
  const AreaEntry& entry = present_.at(message.place);
  StoredMessage current;
  FileFacts facts;
  std::string ignored;
  if (!area_.Read(entry, current, facts, ignored)) return ChangeOutcome::kNothingToDo;  // gone since
  const StoredMessage rewritten = RewriteStored(current, attr, destPoint);
  if (SerializeStoredMessage(rewritten) == SerializeStoredMessage(current)) return ChangeOutcome::kNothingToDo;
  if (const int error = area_.Replace(entry, rewritten, AccessOf(facts)); error != 0) {
    failure = Reason(error);
    return ChangeOutcome::kFailed;
  }
  changed_ = true;
  return ChangeOutcome::kDone;
}

ChangeOutcome MsgArea::Delete(const modulehost::PresentMessage& message, std::string& failure) {
  const AreaEntry& entry = present_.at(message.place);
  StoredMessage current;
  FileFacts facts;
  std::string ignored;
  if (!area_.Read(entry, current, facts, ignored)) return ChangeOutcome::kNothingToDo;  // gone since
  if (const int error = area_.Remove(entry); error != 0) {
    failure = Reason(error);
    return ChangeOutcome::kFailed;
  }
  changed_ = true;
  return ChangeOutcome::kDone;
}

bool MsgArea::ListMessages(bool sweep, std::size_t& count, std::string& reason) {
  if (!area_.TakeSnapshot(snapshot_, reason, sweep)) return false;
  count = snapshot_.size();
  return true;
}

bool MsgArea::ReadMessage(std::size_t index, modulehost::AreaMessage& message, std::uint64_t& earlierFingerprint,
                          std::string& reason) {
  const AreaEntry& entry = snapshot_.at(index);
  message.name = entry.name;
  if (!area_.Read(entry, held_.stored, held_.facts, reason)) return false;
  const auto [first, added] = filesRead_.emplace(std::pair(held_.facts.device, held_.facts.inode), entry.name);
  if (!added) {
    reason = "another name of " + first->second + " (a hard link to the same file), screened under that name";
    return false;
  }
  // The control lines read once for the header and both fingerprints.
  const Kludges kludges = ReadKludges(held_.stored.text);
  message.header = ModuleHeaderOf(held_.stored, kludges, ourZone_, held_.facts.modified);
  message.text = held_.stored.text;
  message.fingerprint = Fingerprint(held_.stored, kludges);
  earlierFingerprint = EarlierFingerprint(held_.stored, kludges);
  return true;
}

std::size_t MsgArea::Compose(StagedChange& staged, std::vector<std::string>& notices) {
  auto work = std::make_unique<Work>();
  std::size_t bytes = 0;
  // A batch of thousands of messages kept whole would be memory the run
  // fills page by page for nothing: a change keeps the file's facts, and a
  // rewrite the message it writes unless it sets the attribute word alone.
  if (staged.change.action != Action::kKeep) work->facts = held_.facts;
  if (staged.change.action == Action::kRewrite) {
    StoredMessage rewritten = RewriteStored(held_.stored, staged.change.attr, staged.change.destPoint);
    if (OnlyTheAttributesDiffer(held_.stored, rewritten)) {
      work->attributes = fidonet::LoadLe16(rewritten.header.data() + kAttributeOffset);
    } else {
      bytes += rewritten.text.size() + rewritten.tail.size();
      work->rewritten = std::make_unique<StoredMessage>(std::move(rewritten));
    }
  }
  const std::time_t now = std::time(nullptr);
  for (const modulehost::Notice& notice : staged.change.notices) {
    const StoredMessage composed = ComposeNotice(notice.header, notice.text, TakeSerial(now), now);
    work->noticeFingerprints.push_back(Fingerprint(composed));
    notices.push_back(Text(SerializeStoredMessage(composed)));
    bytes += notices.back().size();
  }
  staged.work = std::move(work);
  return bytes;
}

// The notices and the rewritten messages under temporary names, their data
// synced together, once.
void MsgArea::WriteAside(const std::vector<StagedChange*>& going) {
  bool wroteAny = false;
  for (StagedChange* staged : going) {
    Work& work = WorkOf<Work>(*staged);
    for (const std::string& notice : staged->intent->notices) {
      auto file = std::make_unique<files::AtomicFile>(files_);
      const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(notice.data()), notice.size());
      if (const int error = area_.WriteAside(bytes, area_.noticeAccess(), false, *file); error != 0) {
        Fail(*staged, "its notice could not be stored (" + Reason(error) + ")");
        break;
      }
      work.noticeFiles.push_back(std::move(file));
      wroteAny = true;
    }
    if (staged->ok() && work.rewritten) {
      work.rewrite = std::make_unique<files::AtomicFile>(files_);
      if (const int error = area_.WriteAside(*work.rewritten, AccessOf(work.facts), false, *work.rewrite);
          error != 0) {
        Fail(*staged, "cannot rewrite it (" + Reason(error) + ")");
      }
      work.rewritten.reset();
      wroteAny = true;
    }
  }
  if (!wroteAny) return;
  if (const int error = area_.SyncData(); error != 0) {
    for (StagedChange* staged : going) {
      if (staged->going()) Fail(*staged, "cannot make its changes durable (" + Reason(error) + ")");
    }
  }
}

// The notices take their numbers.
void MsgArea::StoreNotices(const std::vector<StagedChange*>& going) {
  for (StagedChange* staged : going) {
    Work& work = WorkOf<Work>(*staged);
    for (std::size_t i = 0; i < work.noticeFiles.size(); ++i) {
      std::uint32_t number = 0;
      if (const int error = area_.LinkNew(*work.noticeFiles[i], number); error != 0) {
        Fail(*staged, "its notice could not be stored (" + Reason(error) + ")");
        break;
      }
      changed_ = true;
      NoticeStored(*staged, std::to_string(number) + ".msg", work.noticeFingerprints[i]);
    }
  }
  LogNumberingWarning();
}

void MsgArea::CarryOutActions(const std::vector<StagedChange*>& going) {
  for (StagedChange* staged : going) {
    if (staged->change.action == Action::kKeep) continue;
    Work& work = WorkOf<Work>(*staged);
    const AreaEntry& entry = snapshot_.at(staged->change.index);
    const bool deleting = staged->change.action == Action::kDelete;
    // By the name it read, on the file it read: a tool that renumbered the
    // area meanwhile leaves the change to the next run, which finds the
    // message by its fingerprint.
    int error = area_.CheckSameFile(entry, work.facts);
    if (error == 0) {
      changed_ = true;
      error = deleting          ? area_.Remove(entry)
              : work.attributes ? area_.PatchAttributes(entry, *work.attributes)
                                : area_.ReplaceWith(*work.rewrite, entry);
    }
    if (error != 0) {
      Fail(*staged, std::string(deleting ? "cannot delete it (" : "cannot rewrite it (") + Reason(error) + ")");
    }
  }
}

// One sync of the file system for the names and the attribute words set in
// place since the last.
bool MsgArea::Sync(std::string& failure) {
  if (!changed_) return true;
  if (const int error = area_.SyncData(); error != 0) {
    failure = Reason(error);
    return false;
  }
  changed_ = false;
  return true;
}

void MsgArea::LogNumberingWarning() {
  if (const std::string warning = area_.TakeNumberingWarning(); !warning.empty()) Log('!', warning);
}

}  // namespace listgate::msgarea
