/*
 * Keeps a directory of numbered message files: lists it, reads messages, and adds, replaces,
 * patches or removes them. TakeSnapshot comes before new messages are stored, because it fills the
 * number allocator, the high-water mark and the access rights that StoreNew relies on. New content
 * goes to a temporary file first and then gets its final name by link or rename. Each successful
 * change sets a shared flag that Sync clears once the directory is on disk. Lock is meant to come
 * first: its descriptor both holds the lock and serves as the base for reading files by bare name.
 */
#include "msgarea/netmail_area.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fidonet/little_endian.h"
#include "files/atomic_file.h"
#include "files/temporary_name.h"

namespace listgate::msgarea {
namespace {

// Bounds the loop in LinkNew. After this many names in a row turn out to be taken, the caller gets
// EEXIST.
constexpr int kMaxNumberTries = 1000;

}  // namespace

files::FileAccess AccessOf(const FileFacts& facts) {
  files::FileAccess access(facts.mode);
  access.owner = facts.owner;
  access.group = facts.group;
  return access;
}

files::FileAccess NoticeAccessIn(const struct stat& folder) {
  // The mask drops execute bits and never lets others write. A folder of mode 0775 gives 0664, one
  // of 0750 gives 0640.
  files::FileAccess access(0600 | (folder.st_mode & 0064));
  access.owner = folder.st_uid;
  access.group = folder.st_gid;
  return access;
}

std::uint32_t MessageNumberOf(const std::string& name) {
  // Five characters is "1.msg"; fourteen is ten digits plus the extension, ten being the length of
  // 4294967295. The lower bound also keeps digits[0] below valid.
  if (name.size() < 5 || name.size() > 14) return 0;
  const std::string_view extension = std::string_view(name).substr(name.size() - 4);
  // Setting bit 0x20 turns an ASCII capital into its small letter, so "12.MSG" and "12.msg" both
  // pass.
  if (extension[0] != '.' || (extension[1] | 0x20) != 'm' || (extension[2] | 0x20) != 's' ||
      (extension[3] | 0x20) != 'g') {
    return 0;
  }
  const std::string_view digits = std::string_view(name).substr(0, name.size() - 4);
  // Refuses "0.msg" and "012.msg", so that zero is free to mean "no message name".
  if (digits[0] == '0') return 0;
  std::uint64_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  // Ten digits cannot overflow the 64-bit sum, so the range is tested once at the end:
  // "4294967296.msg" gives 0.
  return number > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(number);
}

NetmailArea::NetmailArea(std::string directory, files::FileSystem& files) : directory_(std::move(directory)), files_(files) {}

// Closing the descriptor also gives up the flock lock taken through it.
NetmailArea::~NetmailArea() {
  if (lockFd_ >= 0) ::close(lockFd_);
}

bool NetmailArea::Lock(std::string& reason) {
  // O_CLOEXEC keeps a program started later from inheriting the descriptor, and the lock with it.
  lockFd_ = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lockFd_ < 0) {
    reason = std::string("cannot open the netmail directory ") + directory_ + ": " + std::strerror(errno);
    return false;
  }
  // LOCK_NB answers at once instead of waiting for the other holder. The lock is advisory: a tool
  // that does not ask for it can still change the area.
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    reason = "another listgate run holds the netmail directory " + directory_;
    return false;
  }
  return true;
}

// Lists the directory, sorts, then looks for the high-water record and rebuilds the numbering. If
// the listing fails midway, `entries` may be partly filled while the mark and the numbering stay
// as they were.
bool NetmailArea::TakeSnapshot(std::vector<AreaEntry>& entries, std::string& reason, bool sweep) {
  DIR* dir = ::opendir(directory_.c_str());
  if (dir == nullptr) {
    reason = std::string("cannot read the netmail directory ") + directory_ + ": " + std::strerror(errno);
    return false;
  }
  struct stat folder {};
  if (::fstat(::dirfd(dir), &folder) == 0) noticeAccess_ = NoticeAccessIn(folder);
  entries.clear();
  std::vector<std::uint32_t> taken;
  std::vector<std::string> stale;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // cleared on each pass because calls in the loop body may set it.
    errno = 0;
    const dirent* item = ::readdir(dir);
    if (item == nullptr) {
      if (errno == 0) break;
      reason = std::string("cannot read the netmail directory ") + directory_ + ": " + std::strerror(errno);
      ::closedir(dir);
      return false;
    }
    const std::string name = item->d_name;
    // Only collected here; the files are unlinked after the listing is closed, so the directory
    // does not change under readdir by our own hand.
    if (sweep && files::IsTemporaryName(name)) stale.push_back(name);
    const std::uint32_t number = MessageNumberOf(name);
    if (number == 0) continue;
    // Counted before the entry is judged: a folder, a dead link or a high-water record named like
    // a message still occupies its number.
    taken.push_back(number);
    const bool notRegular = item->d_type == DT_FIFO || item->d_type == DT_SOCK || item->d_type == DT_CHR ||
                            item->d_type == DT_BLK || item->d_type == DT_DIR;
    AreaEntry entry{number, name, notRegular, {}, {}};
    struct stat link {};
    // Some file systems report DT_UNKNOWN, so the link test then needs a stat that does not follow
    // the link.
    if (item->d_type == DT_LNK ||
        (item->d_type == DT_UNKNOWN && ::fstatat(::dirfd(dir), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISLNK(link.st_mode))) {
      ResolveLink(entry);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  // "12.msg" and "12.MSG" can exist side by side with the same number; the name then settles the
  // order.
  std::sort(entries.begin(), entries.end(),
            [](const AreaEntry& a, const AreaEntry& b) { return a.number != b.number ? a.number < b.number : a.name < b.name; });
  for (const std::string& name : stale) files_.Unlink(PathOf(name));

  // 1.msg is a message like any other unless it holds a high-water record,
  // the only place a high-water mark is read from.
  highWater_ = 0;
  std::vector<AreaEntry> messages;
  messages.reserve(entries.size());
  for (AreaEntry& entry : entries) {
    const std::optional<std::uint16_t> mark = entry.number == 1 ? HighWaterMarkIn(entry) : std::nullopt;
    if (mark) {
      // Both "1.msg" and "1.MSG" may hold a record; with marks 40 and 55 the result is 55.
      highWater_ = std::max<std::uint32_t>(highWater_, *mark);
    } else {
      messages.push_back(std::move(entry));
    }
  }
  entries = std::move(messages);
  numbers_ = MessageNumbers(std::move(taken), highWater_);
  // A fresh snapshot allows the gap warning to be given once more.
  warnedOfGaps_ = false;
  return true;
}

// Compares canonical paths, so links within the directory's own path do not matter. For an area at
// /mail/net, a target /mail/net/12.msg is accepted and /mail/net/sub/12.msg is refused.
void NetmailArea::ResolveLink(AreaEntry& entry) const {
  char* resolved = ::realpath(PathOf(entry.name).c_str(), nullptr);
  if (resolved == nullptr) {
    entry.linkProblem = std::string("a symbolic link that leads to no file (") + std::strerror(errno) + ")";
    return;
  }
  const std::string target = resolved;
  std::free(resolved);
  char* folder = ::realpath(directory_.c_str(), nullptr);
  // If the directory cannot be resolved, its path as given is compared instead.
  const std::string here = folder != nullptr ? folder : directory_;
  std::free(folder);
  const std::size_t slash = target.rfind('/');
  const std::string name = target.substr(slash + 1);
  if (target.compare(0, slash, here) != 0 || slash != here.size() || MessageNumberOf(name) == 0) {
    // Changing a file elsewhere, or one of the area that is no message
    // (the record, a tool's own file), is no change to this message.
    entry.linkProblem = "a symbolic link to " + target + ", which is no message file of this area";
    return;
  }
  entry.file = name;
}

// The mark is stored in the reply-to word of the record's header. An unreadable 1.msg counts as
// holding no mark and stays among the messages.
std::optional<std::uint16_t> NetmailArea::HighWaterMarkIn(const AreaEntry& entry) const {
  StoredMessage message;
  FileFacts facts;
  std::string ignored;  // a 1.msg that cannot be read is reported when it is screened
  if (!Read(entry, message, facts, ignored) || !IsHighWaterRecord(message)) return std::nullopt;
  return fidonet::LoadLe16(message.header.data() + kReplyToOffset);
}

bool NetmailArea::Read(const AreaEntry& entry, StoredMessage& message, FileFacts& facts, std::string& reason) const {
  if (entry.notRegular) {
    reason = "not a regular file";
    return false;
  }
  if (!entry.linkProblem.empty()) {
    reason = entry.linkProblem;
    return false;
  }
  std::vector<std::uint8_t> bytes;
  // Through the locked directory's descriptor when there is one: no walk of
  // the whole path for each of thousands of files.
  const bool viaDirectory = lockFd_ >= 0;
  if (!ReadMessageFile(viaDirectory ? lockFd_ : AT_FDCWD, viaDirectory ? entry.FileName() : PathOf(entry.FileName()),
                       kMaxMessageFileSize, bytes, facts, reason)) {
    return false;
  }
  return ParseStoredMessage(bytes, message, reason);
}

// Device and inode together identify a file. Links are not followed, so a name since turned into a
// link does not match; a file rewritten in place keeps its inode and still does.
int NetmailArea::CheckSameFile(const AreaEntry& entry, const FileFacts& facts) const {
  struct stat status {};
  const bool viaDirectory = lockFd_ >= 0;
  const std::string path = viaDirectory ? entry.FileName() : PathOf(entry.FileName());
  if (::fstatat(viaDirectory ? lockFd_ : AT_FDCWD, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return status.st_dev == facts.device && status.st_ino == facts.inode ? 0 : kNotTheFileRead;
}

// The data is synced before the number is linked, so the final name never stands for a
// half-written message. The name itself is durable only after Sync.
int NetmailArea::StoreNew(const StoredMessage& message, std::uint32_t& number) {
  files::AtomicFile file(files_);
  if (const int error = WriteAside(message, noticeAccess_, true, file); error != 0) return error;
  return LinkNew(file, number);
}

int NetmailArea::WriteAside(const StoredMessage& message, const files::FileAccess& access, bool syncData,
                            files::AtomicFile& file) {
  return WriteAside(SerializeStoredMessage(message), access, syncData, file);
}

int NetmailArea::WriteAside(std::span<const std::uint8_t> bytes, const files::FileAccess& access, bool syncData,
                            files::AtomicFile& file) {
  if (bytes.size() > kMaxMessageFileSize) return EFBIG;  // the area would not read it back
  int error = file.CreateAs(directory_, "msg", access);
  if (error == 0) error = file.Write(bytes);
  if (error == 0) error = file.Finish(syncData);
  return error;
}

// Another tool may have taken a number since the snapshot. If 13 is offered and 13.msg now exists,
// the link answers EEXIST and the loop asks for another number; any other error ends it. `number`
// is set only on success.
int NetmailArea::LinkNew(files::AtomicFile& file, std::uint32_t& number) {
  int error = EEXIST;
  for (int tries = 0; tries < kMaxNumberTries && error == EEXIST; ++tries) {
    const std::optional<std::uint32_t> next = numbers_.Next();
    if (!next) return kNoNumberLeft;
    error = file.LinkTo(PathOf(std::to_string(*next) + ".msg"));
    if (error == 0) number = *next;
  }
  if (error != 0) return error;
  unsynced_ = true;
  return 0;
}

std::string NetmailArea::TakeNumberingWarning() {
  if (!numbers_.inGaps() || warnedOfGaps_) return std::string();
  warnedOfGaps_ = true;
  return "no message number left above " + std::to_string(numbers_.highest()) +
         ".msg; new messages take free numbers below it, above the high-water mark; renumber the area";
}

std::string FailureText(int error) {
  // The area's own codes are negative and errno values positive, so they cannot collide, but
  // strerror has no words for them.
  if (error == kNoNumberLeft) {
    return "no message number left, neither above the highest nor in a gap above the high-water mark; renumber "
           "the area";
  }
  if (error == kNotTheFileRead) return "its name names another file now: renumbered or replaced by another tool";
  return std::strerror(error);
}

int NetmailArea::ReplaceWith(files::AtomicFile& file, const AreaEntry& entry) {
  // For a symbolic link FileName is the resolved target, so the link stays and leads to the new
  // version.
  if (const int error = file.RenameTo(PathOf(entry.FileName())); error != 0) return error;
  unsynced_ = true;  // either version is whole; Sync makes the new one durable
  return 0;
}

int NetmailArea::Sync() {
  if (!unsynced_) return 0;
  // On failure the flag stays set, so a later call tries again.
  if (const int error = files_.SyncDirectory(directory_); error != 0) return error;
  unsynced_ = false;
  return 0;
}

int NetmailArea::PatchAttributes(const AreaEntry& entry, std::uint16_t attributes) {
  std::uint8_t word[2];
  // The word is stored low byte first: 0x0108 becomes the bytes 08 01.
  fidonet::StoreLe16(word, attributes);
  if (const int error = files_.WriteAt(PathOf(entry.FileName()), kAttributeOffset, word); error != 0) return error;
  unsynced_ = true;
  return 0;
}

int NetmailArea::Replace(const AreaEntry& entry, const StoredMessage& message, const files::FileAccess& access) {
  files::AtomicFile file(files_);
  if (const int error = WriteAside(message, access, true, file); error != 0) return error;
  return ReplaceWith(file, entry);
}

int NetmailArea::Remove(const AreaEntry& entry) {
  // The message goes before its link. If removing the link then fails, the message is already gone
  // and the error returned concerns the link; the flag is set by then, so Sync still covers the
  // removal.
  if (const int error = files_.Unlink(PathOf(entry.FileName())); error != 0) return error;
  unsynced_ = true;
  // A link to the message is removed with it: left, it would lead nowhere.
  if (!entry.file.empty()) return files_.Unlink(PathOf(entry.name));
  return 0;
}

}  // namespace listgate::msgarea
