// A *.MSG netmail area: its snapshot, and the three ways the Host changes it,
// each atomic: a new message appears whole under a free number, a message is
// replaced whole, a message is removed.
//
// One screen run at a time holds the area (Lock); its temporary files are
// never "*.msg" (files/temporary_name.h), so no tosser ever picks one up, and
// the next run removes any that a killed run left.
#ifndef LISTGATE_MSGAREA_NETMAIL_AREA_H
#define LISTGATE_MSGAREA_NETMAIL_AREA_H

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/file_system.h"
#include "msgarea/message_file.h"
#include "msgarea/message_numbers.h"
#include "msgarea/message_reader.h"

namespace listgate::msgarea {

struct AreaEntry {
  std::uint32_t number = 0;
  std::string name;  // as found: "12.msg" or "12.MSG"
  // The folder's listing says it is a FIFO, a socket, a device or a folder:
  // Read never opens it (opening a device may set its driver going).
  bool notRegular = false;
  // For a symbolic link (a tosser exports what it leads to): the message
  // file of the area it names, resolved, which every operation reads and
  // changes; empty for any other entry, whose operations take its name.
  std::string file{};
  // Why a symbolic link is no message of the area (it leads elsewhere, or
  // nowhere): Read refuses it so.
  std::string linkProblem{};

  const std::string& FileName() const { return file.empty() ? name : file; }
};

class NetmailArea {
 public:
  NetmailArea(std::string directory, files::FileSystem& files);
  ~NetmailArea();
  NetmailArea(const NetmailArea&) = delete;
  NetmailArea& operator=(const NetmailArea&) = delete;

  const std::string& directory() const { return directory_; }
  std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }

  // Takes an exclusive lock on the directory for the life of this object.
  // False (and a reason) when the directory cannot be opened or another run
  // holds it.
  bool Lock(std::string& reason);

  // The messages of the area in number order, a high-water record in 1.msg
  // left out (an ordinary message there is in); with `sweep`, removes
  // temporary files left by a killed run. False (and a reason) when the
  // directory cannot be read.
  bool TakeSnapshot(std::vector<AreaEntry>& entries, std::string& reason, bool sweep = true);
  std::uint32_t highWaterMark() const { return highWater_; }

  // Reads one message file; false (and a reason) for a file that is no message.
  bool Read(const AreaEntry& entry, StoredMessage& message, FileFacts& facts, std::string& reason) const;
  // Whether the entry's name still names the file Read found (`facts`): a
  // tool may have renumbered the area or replaced the file since. 0, or
  // kNotTheFileRead, or the errno value of a name that cannot be examined.
  int CheckSameFile(const AreaEntry& entry, const FileFacts& facts) const;

  // Stores a new message as N.msg, N numbered as MessageNumbers says: above
  // every number taken and above the high-water mark, never 1; the file
  // appears only when complete and its data synced. 0 and the number, or an
  // errno value or kNoNumberLeft; nothing is left behind on failure.
  int StoreNew(const StoredMessage& message, std::uint32_t& number);
  // Writes a message under a temporary name in the area, for LinkNew or
  // ReplaceWith once its data is on the disk (synced here, or by the caller
  // for a whole batch).
  int WriteAside(const StoredMessage& message, const files::FileAccess& access, bool syncData,
                 files::AtomicFile& file);
  // The same for a message serialized already (SerializeStoredMessage).
  int WriteAside(std::span<const std::uint8_t> bytes, const files::FileAccess& access, bool syncData,
                 files::AtomicFile& file);
  // Gives a file written aside the next free number (as StoreNew numbers).
  int LinkNew(files::AtomicFile& file, std::uint32_t& number);
  // Once the numbers above the highest have run out and new messages go
  // into gaps: what the sysop should read in the log, once; else empty.
  std::string TakeNumberingWarning();
  // Puts a file written aside in the place of a message.
  int ReplaceWith(files::AtomicFile& file, const AreaEntry& entry);
  // Sets a message's attribute word where it stands: two bytes of one
  // sector, which the disk writes whole or not at all, so the message is
  // either as it was or marked; its owner, its mode and every other byte stay.
  int PatchAttributes(const AreaEntry& entry, std::uint16_t attributes);
  // Replaces a message by a complete new version (temporary file, rename),
  // its owner, group and mode given by `access` (AccessOf the old one).
  int Replace(const AreaEntry& entry, const StoredMessage& message, const files::FileAccess& access);
  // Who a new message belongs to (NoticeAccessIn the folder, as the last
  // snapshot found it).
  const files::FileAccess& noticeAccess() const { return noticeAccess_; }
  // Deletes a message. What keeps its text safe (its notice, durable first)
  // is the caller's order of work.
  int Remove(const AreaEntry& entry);
  // Makes the names of every message stored, replaced or removed so far
  // durable (one fsync of the directory for many changes). 0 or an errno value.
  int Sync();
  // Makes the data of every file written so far durable, in one call.
  int SyncData() {
    const int error = files_.SyncFileSystem(directory_);
    if (error == 0) unsynced_ = false;  // the folder's names too: Sync has nothing left to do
    return error;
  }

 private:
  // Sets the file of a symbolic link's entry, or says why it has none.
  void ResolveLink(AreaEntry& entry) const;
  // The mark of a high-water record in `entry`; nothing when it holds none.
  std::optional<std::uint16_t> HighWaterMarkIn(const AreaEntry& entry) const;

  std::string directory_;
  files::FileSystem& files_;
  int lockFd_ = -1;
  std::uint32_t highWater_ = 0;
  files::FileAccess noticeAccess_;
  MessageNumbers numbers_;
  bool warnedOfGaps_ = false;
  bool unsynced_ = false;
};

// A message stored in place of another keeps the old one's owner, group and
// mode: a run as root must not take a message away from the tosser's user.
files::FileAccess AccessOf(const FileFacts& facts);

// A new message belongs to the owner and the group of the folder, so that a
// run as root leaves the area to the user who owns it. It lets its owner read
// and write it, the group what the folder lets the group (read, write), and
// others read it where they may read the folder: as open as the folder is,
// never more, and whatever the umask of the run.
files::FileAccess NoticeAccessIn(const struct stat& folder);

// What StoreNew and LinkNew answer when no number is left for a new message.
inline constexpr int kNoNumberLeft = -1;
// What CheckSameFile answers for a name that now names another file.
inline constexpr int kNotTheFileRead = -2;

// The words for what the area's operations answer: an errno value,
// kNoNumberLeft or kNotTheFileRead.
std::string FailureText(int error);

// The number of a message file name: decimal without leading zeros, then
// ".msg" in any case; 0 for any other name.
std::uint32_t MessageNumberOf(const std::string& name);

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_NETMAIL_AREA_H
