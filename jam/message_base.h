// One JAM message base: the files <base>.jhr, .jdt, .jdx (and .jlr, which is
// only created) held open, read with every offset checked against the files'
// sizes, and changed the way other JAM tools expect.
//
// Locking. Writers lock byte 0 of .jhr with a POSIX write lock (fcntl
// F_SETLK, the lock other JAM tools take) and hold it for every write. Lock()
// retries for a bounded time, as those tools do. Such a lock belongs to the
// process and is dropped when any descriptor of the .jhr in the process is
// closed; so a process opens a base at most once (Open refuses a second
// MessageBase over the same .jhr), and nothing else in the process may open
// the .jhr while a MessageBase has it. Readers take no lock.
//
// Fresh data. Every write call reads the base header and whatever it changes
// again under the lock, so it never acts on values another writer has since
// changed; each one raises ModCounter.
//
// Durability. A write call orders its writes so that a crash at any point
// leaves every indexed message whole: the bytes an index record points at are
// synced before the record is written, and an old header is retired only
// after the record that replaces it is synced. Nothing else is synced until
// Sync(): a message appended, changed or deleted may be lost by a crash before
// Sync() answers Ok, so a caller syncs before it acts on the change (before it
// deletes the original of a notice it stored, for instance), and may batch
// several changes under one Sync().
//
// Not safe for use by two threads at once.
#ifndef LISTGATE_JAM_MESSAGE_BASE_H
#define LISTGATE_JAM_MESSAGE_BASE_H

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_system.h"
#include "jam/file_ops.h"
#include "jam/jam_records.h"
#include "jam/status.h"

namespace listgate::jam {

// A message as stored: its number, its .jdx record, its header and its text.
struct Message {
  std::uint32_t number = 0;
  IndexRecord index;
  HeaderRecord header;
  std::string text;  // TxtLen bytes of .jdt, as stored (lines end in CR)
};

// A number whose .jdx slot points at a header.
struct IndexEntry {
  std::uint32_t number = 0;
  IndexRecord record;
};

// A message to append: MessageNumber, TxtOffset, TxtLen, MSGIDcrc and
// REPLYcrc of its header are set by the call.
struct NewMessage {
  HeaderRecord header;
  std::string text;
};

// The same, its text held elsewhere (alive for the call that takes it).
struct NewMessageView {
  HeaderRecord header;
  std::string_view text;
};

// A new header for message `number` (its text stays).
struct NewHeader {
  std::uint32_t number = 0;
  HeaderRecord header;
};

class MessageBase {
 public:
  enum class Access { kReadOnly, kReadWrite };

  // Opens the .jhr, .jdt and .jdx of `basePath` (the path without extension)
  // and checks the base header. Fails with kRefused when this process has the
  // base open already, kDamaged for a bad base header, kSystem when a file
  // cannot be opened. `ops` (not owned; must outlive the base) carries the
  // reads, writes and syncs; null means the system's.
  static Status Open(const std::string& basePath, Access access, std::unique_ptr<MessageBase>& base,
                     FileOps* ops = nullptr);

  // Makes a new, empty base and opens it for reading and writing (unlocked):
  // the .jhr holds only the base header (DateCreated `dateCreated`, real UTC;
  // ModCounter 0, ActiveMsgs 0, no password, BaseMsgNum 1); .jdt, .jdx and
  // .jlr are empty. The .jhr is written under a temporary name
  // (files/temporary_name.h) and takes its name only when it is whole and
  // synced, after the other three; the folder is synced. Fails with kRefused
  // when the .jhr exists or another of the files exists and is not empty;
  // nothing that existed is changed. The files are made through `files` (not
  // owned; null: the system's), the base then opened with `ops`.
  static Status Create(const std::string& basePath, std::uint32_t dateCreated, std::unique_ptr<MessageBase>& base,
                       FileOps* ops = nullptr, files::FileSystem* files = nullptr);

  // Releases the lock if it is held and closes the files; syncs nothing.
  ~MessageBase();
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;

  // Takes the write lock on byte 0 of .jhr, trying again every 50 ms until
  // `patience` has passed (at least once). kBusy when another process still
  // holds it; kRefused on a read-only base. Taking it again is a no-op.
  Status Lock(std::chrono::milliseconds patience = std::chrono::seconds(10));
  // Releases the lock (without syncing: call Sync() first for durability).
  Status Unlock();
  bool locked() const { return locked_; }

  // --- Reading (no lock needed) ------------------------------------------------
  Status ReadBaseHeader(BaseHeader& header) const;

  // Every number whose slot points at a header, in ascending order. A header
  // may still carry the Deleted bit (some tools delete that way): check
  // Message::header.fixed.deleted() after reading it.
  Status ListMessages(std::vector<IndexEntry>& entries) const;

  // Reads message `number`: header, subfields and text, each bounded by the
  // sizes of the files and by the limits in jam_layout.h. kNotFound for a
  // number outside the index or a deleted slot; kDamaged with the reason for
  // bytes JAM does not allow ("message 7: text outside .jdt (...)").
  Status ReadMessage(std::uint32_t number, Message& message) const;

  // The same in two steps, for a reader that walks the whole base (ListMessages
  // first) under the lock, so that nothing moves meanwhile: the header `entry`
  // points at, then the text that header gives, each bounded as ReadMessage
  // bounds it.
  Status ReadHeader(const IndexEntry& entry, HeaderRecord& header) const;
  Status ReadText(std::uint32_t number, const FixedHeader& fixed, std::string& text) const;

  // --- Writing (REQUIRES the lock; kRefused without it) --------------------------
  // Appends a message: `text` at the end of .jdt, the header at the end of
  // .jhr, a new .jdx slot; ActiveMsgs+1 (unless it is Deleted), ModCounter+1.
  // Set by the call: MessageNumber (answered in `number`), TxtOffset, TxtLen,
  // MSGIDcrc and REPLYcrc (from the MSGID and REPLYID subfields); the .jdx
  // UserCRC is the CRC of RECEIVERNAME, ffffffff without one. Everything else
  // is written as given. An empty text takes no .jdt bytes (TxtLen 0).
  Status AppendMessage(HeaderRecord header, std::string_view text, std::uint32_t& number);

  // Appends several messages with the syncs of one: every text at the end of
  // .jdt, every header at the end of .jhr, both files synced once, then the
  // index records in the next slots and the base header once (ActiveMsgs by
  // the messages not Deleted, ModCounter+1). `numbers` answers their numbers
  // in order. A failure before the index is written leaves none of them
  // indexed.
  Status AppendMessages(std::vector<NewMessage> messages, std::vector<std::uint32_t>& numbers);
  // The same for texts held elsewhere.
  Status AppendMessageViews(std::vector<NewMessageView> messages, std::vector<std::uint32_t>& numbers);

  // Rewrites the 76-byte fixed part of message `number` in place with `fixed`,
  // keeping the stored MessageNumber, TxtOffset, TxtLen and SubfieldLen
  // (the subfields cannot change in place). ActiveMsgs-1 when Deleted is newly
  // set, +1 when it is newly cleared; ModCounter+1.
  Status UpdateFixedHeader(std::uint32_t number, const FixedHeader& fixed);

  // UpdateFixedHeader for several messages (each number once), under one
  // reading of the base header and the index and one base header written
  // (ModCounter+1): each header's fixed part is read and written once.
  // `results` answers each update in order (kNotFound, kDamaged for that
  // message alone; a write that fails for that update alone: the base is
  // tidied, as by any write call after a failure, and the rest go on). The
  // call answers the first write that failed.
  Status UpdateFixedHeaders(const std::vector<std::pair<std::uint32_t, FixedHeader>>& updates,
                            std::vector<Status>& results);

  // Gives message `number` a new header of any size: the header is appended to
  // .jhr, the .jdx slot is pointed at it (UserCRC of its RECEIVERNAME), and the
  // old header is marked Deleted with TxtLen 0, so that a packer frees no text
  // the new header still uses. The text stays: the call sets MessageNumber,
  // TxtOffset and TxtLen from the old header, and MSGIDcrc and REPLYcrc from
  // the subfields. ActiveMsgs follows the Deleted bit; ModCounter+1.
  Status ReplaceHeader(std::uint32_t number, HeaderRecord header);

  // ReplaceHeader for several messages (each number once) with the syncs of
  // one: the new headers appended and synced, the index records pointed at
  // them and synced, then the old headers retired and the base header written
  // once (ModCounter+1).
  Status ReplaceHeaders(std::vector<NewHeader> headers);

  // Deletes message `number`: Deleted bit in its header, .jdx slot
  // ffffffff/ffffffff, ActiveMsgs-1 unless the header was Deleted already,
  // ModCounter+1. Header and text bytes stay until a packer runs.
  Status DeleteMessage(std::uint32_t number);

  // Counts the messages whose index slot points at a header without the
  // Deleted bit, and writes that count as ActiveMsgs (ModCounter+1) when the
  // base header says otherwise: a writer stopped between an index record and
  // the base header leaves the count wrong. `active` answers the count.
  Status RecountActive(std::uint32_t& active);

  // Makes the base structurally whole again after a writer (this one or
  // another) stopped or failed in the middle of a change: walks every header
  // of .jhr; a header no index record points at and not Deleted (a message
  // appended or a header replaced, and the index never pointed at it, or an
  // old header never retired) is cut off with whatever follows it when
  // nothing behind it is in use, and marked Deleted with TxtLen 0 otherwise;
  // a torn header at the end of .jhr, text past every header's text in .jdt
  // and a torn record at the end of .jdx are cut off; ActiveMsgs is counted
  // again; then every file written is synced. A torn header with headers in
  // use behind it is left as it is, and said in `repairs`, as is each repair
  // made (nothing said: the base was whole).
  Status Tidy(std::vector<std::string>& repairs);
  // A write or sync of this base failed since it was opened or last tidied:
  // it may hold part of a change, and wants Tidy. Every write call tidies
  // such a base first (nothing is ever written behind a tear), and keeps the
  // repairs for TakeRepairs.
  bool interrupted() const { return interrupted_; }
  // The repairs the write calls made since the last TakeRepairs.
  std::vector<std::string> TakeRepairs() { return std::exchange(repairs_, {}); }

  // fsync of every file written since the last Sync().
  Status Sync();
  // Makes the next Sync() cover all three files, written by this process or
  // not: what a writer killed before its own sync left may be in the
  // system's cache alone, and a caller about to act on it wants it durable.
  void SyncAllNext() { jhrDirty_ = jdtDirty_ = jdxDirty_ = true; }

  const std::string& path() const { return path_; }

 private:
  MessageBase(std::string path, Access access, FileOps& ops, int jhr, int jdt, int jdx, dev_t device, ino_t inode);

  Status RequireWritable() const;
  // RequireWritable, and Tidy first when a write failed before.
  Status ReadyToWrite();
  Status ReadExactly(int fd, const char* file, std::uint64_t offset, std::span<std::uint8_t> into) const;
  Status Write(int fd, const char* file, std::uint64_t offset, std::span<const std::uint8_t> bytes);
  Status SyncFile(int fd, const char* file);
  Status Truncate(int fd, const char* file, std::uint64_t size);
  Status FileSize(int fd, const char* file, std::uint64_t& size) const;
  // The sizes of the three files a write or a tidy places its bytes by.
  Status FileSizes(std::uint64_t& jhrSize, std::uint64_t& jdtSize, std::uint64_t& jdxSize) const;
  Status IndexSlot(const BaseHeader& base, std::uint32_t number, std::uint64_t& slotOffset,
                   IndexRecord& record) const;
  Status ReadHeaderAt(std::uint32_t number, std::uint32_t hdrOffset, HeaderRecord& header,
                      std::uint32_t& subfieldLen) const;
  // A piece of .jhr read at once, for a batch that reads or changes many
  // headers near each other; its holder writes what it changed before
  // anything moves it on (WindowBytes reads it afresh).
  struct JhrWindow {
    std::vector<std::uint8_t> bytes;
    std::uint64_t at = 0;
    // The bytes changed in it since it was read, [changedFrom, changedTo):
    // what a batch writes in one call.
    std::size_t changedFrom = 0, changedTo = 0;

    bool Holds(std::uint64_t from, std::size_t size) const { return from >= at && from + size <= at + bytes.size(); }
    // `changed` put in place of the bytes at `from`, which the window holds.
    void Change(std::uint64_t from, std::span<const std::uint8_t> changed) {
      const auto offset = static_cast<std::size_t>(from - at);
      std::copy(changed.begin(), changed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
      changedFrom = changedFrom == changedTo ? offset : std::min(changedFrom, offset);
      changedTo = std::max(changedTo, offset + changed.size());
    }
  };
  // The fixed part of message `number` where `record` points, checked; read
  // through `window` when given (a batch reads .jhr in pieces).
  Status ReadStoredFixed(std::uint32_t number, const IndexRecord& record, std::uint64_t jhrSize, FixedHeader& fixed,
                         std::uint32_t& subfieldLen, JhrWindow* window = nullptr) const;
  Status WindowBytes(JhrWindow& window, std::uint64_t from, std::size_t size, std::uint64_t jhrSize,
                     std::span<const std::uint8_t>& bytes) const;
  Status WriteWindowChanges(JhrWindow& window);
  Status ReadWholeIndex(std::uint64_t jdxSize, std::vector<std::uint8_t>& index) const;
  Status WriteTexts(const std::vector<NewMessageView>& messages, std::uint64_t at);
  Status WriteIndexSlots(const std::vector<std::uint8_t>& index, std::vector<std::uint64_t> slots);
  Status ReadStoredHeader(const BaseHeader& base, std::uint32_t number, std::uint64_t& slotOffset,
                          IndexRecord& record, HeaderRecord& header, std::uint32_t& subfieldLen) const;
  Status WriteBaseHeader(BaseHeader header, std::int64_t activeChange);
  // UpdateFixedHeaders from update `next` on, until a write fails: `next`
  // answers where to go on.
  Status UpdateFixedHeadersFrom(const std::vector<std::pair<std::uint32_t, FixedHeader>>& updates, std::size_t& next,
                                std::vector<Status>& results);

  std::string path_;
  Access access_;
  FileOps& ops_;
  int jhr_, jdt_, jdx_;
  dev_t device_;
  ino_t inode_;
  bool locked_ = false;
  bool interrupted_ = false;
  std::vector<std::string> repairs_;
  bool jhrDirty_ = false, jdtDirty_ = false, jdxDirty_ = false;
};

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_MESSAGE_BASE_H
