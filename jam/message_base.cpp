#include "jam/message_base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <thread>

#include "files/atomic_file.h"
#include "files/file_system.h"
#include "jam/jam_crc.h"
#include "jam/jam_files.h"
#include "jam/open_bases.h"

namespace listgate::jam {
namespace {

// Offsets and lengths in a JAM base are 32-bit: no file may grow past this.
constexpr std::uint64_t kMaxFileBytes = 0xFFFFFFFFu;
constexpr std::uint64_t kLastNumber = 0xFFFFFFFFu;
constexpr auto kLockRetry = std::chrono::milliseconds(50);
// How much of the .jhr Tidy reads at once.
constexpr std::size_t kTidyWindow = std::size_t{1} << 20;
// How much of the .jhr a batch of marks reads at once: the headers a run
// marks lie a few apart, and a read for each is a system call for each.
constexpr std::size_t kMarkWindow = std::size_t{64} << 10;
// How much of a batch's texts is gathered for one write.
constexpr std::size_t kTextPiece = std::size_t{256} << 10;
// Index records this close go in one write with those between them: one
// call in place of many, for a page or so more bytes.
constexpr std::uint64_t kIndexWriteGap = 4096;
// What one read of a header takes: its fixed part and, behind it, room for
// the subfields of any ordinary message.
constexpr std::size_t kHeaderReadAhead = 1024;
static_assert(kHeaderReadAhead >= kFixedHeaderSize);
// A text up to this long is read without asking the size of .jdt first.
constexpr std::uint32_t kTextReadWithoutSize = 64u * 1024;

std::string SystemReason(const std::string& what, const std::string& file, int error) {
  return what + " " + file + ": " + std::strerror(error);
}

std::string About(std::uint32_t number) { return "message " + std::to_string(number) + ": "; }

std::string Number(std::uint64_t value) { return std::to_string(value); }

void CloseAll(std::initializer_list<int> fds) {
  for (const int fd : fds) {
    if (fd >= 0) ::close(fd);
  }
}

// The CRCs a header carries of its own subfields.
void SetSubfieldCrcs(HeaderRecord& header) {
  header.fixed.msgIdCrc = header.Has(kSubfieldMsgId) ? JamCrc(header.First(kSubfieldMsgId)) : kNone;
  header.fixed.replyCrc = header.Has(kSubfieldReplyId) ? JamCrc(header.First(kSubfieldReplyId)) : kNone;
}

IndexRecord IndexRecordFor(const HeaderRecord& header, std::uint64_t hdrOffset) {
  const std::uint32_t userCrc = header.Has(kSubfieldReceiverName) ? JamCrc(header.First(kSubfieldReceiverName)) : kNone;
  return IndexRecord{userCrc, static_cast<std::uint32_t>(hdrOffset)};
}

Status CheckHeaderRoom(const HeaderRecord& header, std::uint64_t jhrSize) {
  const std::uint64_t subfieldBytes = SubfieldBytes(header.subfields);
  if (subfieldBytes > kMaxSubfieldLen) {
    return Status::Refused("subfields of " + Number(subfieldBytes) + " bytes, more than " + Number(kMaxSubfieldLen));
  }
  if (jhrSize + kFixedHeaderSize + subfieldBytes > kMaxFileBytes) {
    return Status::Refused(".jhr would grow past 4 GiB");
  }
  return Status::Ok();
}

// Message `number`'s slot in an index of `slots` records: the first check of
// a change to a stored header.
Status SlotOf(const BaseHeader& base, std::uint32_t number, std::uint64_t slots, std::uint64_t& slotOffset) {
  if (number < base.baseMsgNum || std::uint64_t{number} - base.baseMsgNum >= slots) {
    return Status::NotFound("no message " + Number(number));
  }
  slotOffset = (std::uint64_t{number} - base.baseMsgNum) * kIndexRecordSize;
  return Status::Ok();
}

}  // namespace

MessageBase::MessageBase(std::string path, Access access, FileOps& ops, int jhr, int jdt, int jdx, dev_t device,
                         ino_t inode)
    : path_(std::move(path)), access_(access), ops_(ops), jhr_(jhr), jdt_(jdt), jdx_(jdx), device_(device),
      inode_(inode) {}

MessageBase::~MessageBase() {
  if (locked_) Unlock();
  CloseAll({jhr_, jdt_, jdx_});
  ReleaseBase(device_, inode_);
}

Status MessageBase::Open(const std::string& basePath, Access access, std::unique_ptr<MessageBase>& base,
                         FileOps* ops) {
  base.reset();
  const std::string jhrName = HeaderFileName(basePath);
  // Claimed by name before anything is opened: opening and closing the .jhr
  // of a base this process holds would drop that base's lock.
  struct stat named {};
  if (::stat(jhrName.c_str(), &named) != 0) return Status::System(SystemReason("cannot open", jhrName, errno));
  if (!ClaimBase(named.st_dev, named.st_ino)) {
    return Status::Refused(jhrName + " is open in this process already");
  }
  const int flags = (access == Access::kReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC;
  int fds[3] = {-1, -1, -1};
  const std::string names[3] = {jhrName, TextFileName(basePath), IndexFileName(basePath)};
  for (int i = 0; i < 3; ++i) {
    fds[i] = ::open(names[i].c_str(), flags);
    if (fds[i] < 0) {
      const Status failed = Status::System(SystemReason("cannot open", names[i], errno));
      CloseAll({fds[0], fds[1], fds[2]});
      ReleaseBase(named.st_dev, named.st_ino);
      return failed;
    }
  }
  struct stat opened {};
  if (::fstat(fds[0], &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
    CloseAll({fds[0], fds[1], fds[2]});
    ReleaseBase(named.st_dev, named.st_ino);
    return Status::Refused(jhrName + " was replaced while it was being opened");
  }
  std::unique_ptr<MessageBase> opening(new MessageBase(basePath, access, ops != nullptr ? *ops : SystemFileOps(),
                                                       fds[0], fds[1], fds[2], named.st_dev, named.st_ino));
  BaseHeader header;
  if (Status status = opening->ReadBaseHeader(header); !status.ok()) return status;
  base = std::move(opening);
  return Status::Ok();
}

Status MessageBase::Create(const std::string& basePath, std::uint32_t dateCreated, std::unique_ptr<MessageBase>& base,
                           FileOps* ops, files::FileSystem* fileSystem) {
  base.reset();
  files::PosixFileSystem system;
  files::FileSystem& fs = fileSystem != nullptr ? *fileSystem : system;
  const std::string jhrName = HeaderFileName(basePath);
  struct stat existing {};
  if (::lstat(jhrName.c_str(), &existing) == 0) return Status::Refused(jhrName + " exists already");
  const std::string folder = files::FolderOf(basePath);

  // The other three files first, new and empty or there already and empty:
  // a base is there once its .jhr is, and never before they are.
  for (const std::string& name : {TextFileName(basePath), IndexFileName(basePath), LastReadFileName(basePath)}) {
    std::unique_ptr<files::NewFile> file;
    int error = fs.CreateNew(name, 0666, file);
    if (error == 0) error = file->Close();
    if (error == EEXIST) {
      struct stat other {};
      if (::stat(name.c_str(), &other) != 0) return Status::System(SystemReason("cannot stat", name, errno));
      if (!S_ISREG(other.st_mode) || other.st_size != 0) return Status::Refused(name + " exists and is not empty");
      continue;
    }
    if (error != 0) return Status::System(SystemReason("cannot create", name, error));
  }

  // The header block whole and synced under a temporary name (a killed run's
  // is swept by the next), then named without replacing: a .jhr made
  // meanwhile by someone else stays theirs.
  BaseHeader header;
  header.dateCreated = dateCreated;
  const auto block = EncodeBaseHeader(header);
  files::AtomicFile jhr(fs);
  int error = jhr.Create(folder, "jhr", 0666);
  if (error == 0) error = jhr.Write(block);
  if (error == 0) error = jhr.Finish();
  if (error == 0) error = jhr.LinkTo(jhrName);
  if (error == EEXIST) return Status::Refused(jhrName + " exists already");
  if (error != 0) return Status::System(SystemReason("cannot create", jhrName, error));
  if (const int synced = fs.SyncDirectory(folder); synced != 0) {
    return Status::System(SystemReason("cannot sync", folder, synced));
  }
  return Open(basePath, Access::kReadWrite, base, ops);
}

// --- Locking -----------------------------------------------------------------------

Status MessageBase::Lock(std::chrono::milliseconds patience) {
  if (access_ != Access::kReadWrite) return Status::Refused(HeaderFileName(path_) + " is open read-only");
  if (locked_) return Status::Ok();
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    if (::fcntl(jhr_, F_SETLK, &lock) == 0) {
      locked_ = true;
      return Status::Ok();
    }
    if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
      return Status::System(SystemReason("cannot lock", HeaderFileName(path_), errno));
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Status::Busy(HeaderFileName(path_) + " is locked by another process");
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kLockRetry, deadline - now));
  }
}

Status MessageBase::Unlock() {
  if (!locked_) return Status::Ok();
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  locked_ = false;
  if (::fcntl(jhr_, F_SETLK, &lock) != 0) {
    return Status::System(SystemReason("cannot unlock", HeaderFileName(path_), errno));
  }
  return Status::Ok();
}

// --- Small steps -------------------------------------------------------------------

Status MessageBase::RequireWritable() const {
  if (access_ != Access::kReadWrite) return Status::Refused(HeaderFileName(path_) + " is open read-only");
  if (!locked_) return Status::Refused(HeaderFileName(path_) + " is not locked");
  return Status::Ok();
}

Status MessageBase::ReadyToWrite() {
  if (Status status = RequireWritable(); !status.ok()) return status;
  if (!interrupted_) return Status::Ok();
  std::vector<std::string> repairs;
  Status status = Tidy(repairs);
  repairs_.insert(repairs_.end(), repairs.begin(), repairs.end());
  return status;
}

Status MessageBase::FileSize(int fd, const char* file, std::uint64_t& size) const {
  if (const int error = ops_.Size(fd, size); error != 0) {
    return Status::System(SystemReason("cannot stat", path_ + file, error));
  }
  return Status::Ok();
}

Status MessageBase::FileSizes(std::uint64_t& jhrSize, std::uint64_t& jdtSize, std::uint64_t& jdxSize) const {
  for (const auto& [fd, file, size] : {std::tuple{jhr_, ".jhr", &jhrSize}, std::tuple{jdt_, ".jdt", &jdtSize},
                                       std::tuple{jdx_, ".jdx", &jdxSize}}) {
    if (Status status = FileSize(fd, file, *size); !status.ok()) return status;
  }
  return Status::Ok();
}

Status MessageBase::ReadExactly(int fd, const char* file, std::uint64_t offset, std::span<std::uint8_t> into) const {
  std::size_t got = 0;
  if (const int error = ops_.ReadAt(fd, offset, into, got); error != 0) {
    return Status::System(SystemReason("cannot read", path_ + file, error));
  }
  // Sizes were checked before the read; a file that shrank since is damaged.
  if (got != into.size()) return Status::Damaged(std::string(file) + " ends at byte " + Number(offset + got));
  return Status::Ok();
}

Status MessageBase::Write(int fd, const char* file, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  // Marked before the write: a failed one may have written part of it.
  (fd == jhr_ ? jhrDirty_ : fd == jdt_ ? jdtDirty_ : jdxDirty_) = true;
  if (const int error = ops_.WriteAt(fd, offset, bytes); error != 0) {
    interrupted_ = true;
    return Status::System(SystemReason("cannot write", path_ + file, error));
  }
  return Status::Ok();
}

Status MessageBase::Truncate(int fd, const char* file, std::uint64_t size) {
  (fd == jhr_ ? jhrDirty_ : fd == jdt_ ? jdtDirty_ : jdxDirty_) = true;
  if (const int error = ops_.Truncate(fd, size); error != 0) {
    interrupted_ = true;
    return Status::System(SystemReason("cannot cut", path_ + file, error));
  }
  return Status::Ok();
}

Status MessageBase::SyncFile(int fd, const char* file) {
  if (const int error = ops_.Sync(fd); error != 0) {
    interrupted_ = true;
    return Status::System(SystemReason("cannot sync", path_ + file, error));
  }
  (fd == jhr_ ? jhrDirty_ : fd == jdt_ ? jdtDirty_ : jdxDirty_) = false;
  return Status::Ok();
}

Status MessageBase::ReadBaseHeader(BaseHeader& header) const {
  std::array<std::uint8_t, kBaseHeaderSize> block{};
  std::size_t got = 0;
  if (const int error = ops_.ReadAt(jhr_, 0, block, got); error != 0) {
    return Status::System(SystemReason("cannot read", HeaderFileName(path_), error));
  }
  std::string reason;
  if (!DecodeBaseHeader(std::span(block.data(), got), header, reason)) return Status::Damaged(reason);
  return Status::Ok();
}

// The .jdx slot of `number`, bounded by the index's size.
Status MessageBase::IndexSlot(const BaseHeader& base, std::uint32_t number, std::uint64_t& slotOffset,
                              IndexRecord& record) const {
  std::uint64_t jdxSize = 0;
  if (Status status = FileSize(jdx_, ".jdx", jdxSize); !status.ok()) return status;
  if (number < base.baseMsgNum || std::uint64_t{number} - base.baseMsgNum >= jdxSize / kIndexRecordSize) {
    return Status::NotFound("no message " + Number(number));
  }
  slotOffset = (std::uint64_t{number} - base.baseMsgNum) * kIndexRecordSize;
  std::array<std::uint8_t, kIndexRecordSize> bytes{};
  if (Status status = ReadExactly(jdx_, ".jdx", slotOffset, bytes); !status.ok()) return status;
  record = DecodeIndexRecord(bytes);
  return Status::Ok();
}

// A header at `hdrOffset`, every length checked against the .jhr's size before it is used.
Status MessageBase::ReadHeaderAt(std::uint32_t number, std::uint32_t hdrOffset, HeaderRecord& header,
                                 std::uint32_t& subfieldLen) const {
  if (hdrOffset < kBaseHeaderSize) {
    return Status::Damaged(About(number) + "index points into the base header (HdrOffset " + Number(hdrOffset) + ")");
  }
  // One read for the fixed part and, for all but unusual headers, every
  // subfield behind it; the size of .jhr is asked only when the bytes are not
  // all there, to say why, or before a read of subfields beyond these.
  std::array<std::uint8_t, kHeaderReadAhead> first{};
  std::size_t got = 0;
  if (const int error = ops_.ReadAt(jhr_, hdrOffset, first, got); error != 0) {
    return Status::System(SystemReason("cannot read", path_ + ".jhr", error));
  }
  if (got < kFixedHeaderSize) {
    std::uint64_t jhrSize = 0;
    if (Status status = FileSize(jhr_, ".jhr", jhrSize); !status.ok()) return status;
    if (std::uint64_t{hdrOffset} + kFixedHeaderSize > jhrSize) {
      return Status::Damaged(About(number) + "index points past .jhr (HdrOffset " + Number(hdrOffset) +
                             ", .jhr holds " + Number(jhrSize) + " bytes)");
    }
    return Status::Damaged(std::string(".jhr ends at byte ") + Number(std::uint64_t{hdrOffset} + got));
  }
  std::string reason;
  if (!DecodeFixedHeader(std::span<const std::uint8_t>(first.data(), kFixedHeaderSize), header.fixed, subfieldLen,
                         reason)) {
    return Status::Damaged(About(number) + reason);
  }
  if (subfieldLen > kMaxSubfieldLen) {
    return Status::Damaged(About(number) + "SubfieldLen " + Number(subfieldLen) + " is larger than " +
                           Number(kMaxSubfieldLen));
  }
  const std::uint64_t subfieldsAt = std::uint64_t{hdrOffset} + kFixedHeaderSize;
  const std::size_t inHand = std::min<std::size_t>(subfieldLen, got - kFixedHeaderSize);
  if (inHand < subfieldLen) {
    std::uint64_t jhrSize = 0;
    if (Status status = FileSize(jhr_, ".jhr", jhrSize); !status.ok()) return status;
    if (subfieldsAt + subfieldLen > jhrSize) {
      return Status::Damaged(About(number) + "subfields run past .jhr (SubfieldLen " + Number(subfieldLen) +
                             " at HdrOffset " + Number(hdrOffset) + ", .jhr holds " + Number(jhrSize) + " bytes)");
    }
  }
  std::vector<std::uint8_t> subfields(subfieldLen);
  std::copy_n(first.begin() + kFixedHeaderSize, inHand, subfields.begin());
  if (inHand < subfieldLen) {
    if (Status status = ReadExactly(jhr_, ".jhr", subfieldsAt + inHand, std::span(subfields).subspan(inHand));
        !status.ok()) {
      return status;
    }
  }
  if (!DecodeSubfields(subfields, header.subfields, reason)) return Status::Damaged(About(number) + reason);
  return Status::Ok();
}

// Writes the base header's fields (the reserved rest of the block stays as it
// is) with ModCounter+1 and ActiveMsgs moved by `activeChange`, never below 0.
Status MessageBase::WriteBaseHeader(BaseHeader header, std::int64_t activeChange) {
  header.modCounter = header.modCounter + 1;  // wraps from ffffffff to 0
  const std::int64_t active = std::int64_t{header.activeMsgs} + activeChange;
  header.activeMsgs = static_cast<std::uint32_t>(std::clamp<std::int64_t>(active, 0, 0xFFFFFFFF));
  const auto block = EncodeBaseHeader(header);
  return Write(jhr_, ".jhr", 0, std::span(block.data(), kBaseFieldsSize));
}

// --- Reading -----------------------------------------------------------------------

Status MessageBase::ListMessages(std::vector<IndexEntry>& entries) const {
  entries.clear();
  BaseHeader base;
  if (Status status = ReadBaseHeader(base); !status.ok()) return status;
  std::uint64_t jdxSize = 0;
  if (Status status = FileSize(jdx_, ".jdx", jdxSize); !status.ok()) return status;
  if (jdxSize > kMaxIndexBytes) {
    return Status::Damaged(".jdx of " + Number(jdxSize) + " bytes, more than " + Number(kMaxIndexBytes));
  }
  // A trailing fragment of a record (a writer stopped mid-record) is no slot.
  const std::uint64_t slots = jdxSize / kIndexRecordSize;
  if (slots > 0 && base.baseMsgNum + (slots - 1) > kLastNumber) {
    return Status::Damaged(".jdx holds " + Number(slots) + " slots, more numbers than are left above BaseMsgNum " +
                           Number(base.baseMsgNum));
  }
  std::vector<std::uint8_t> index(static_cast<std::size_t>(slots * kIndexRecordSize));
  if (Status status = ReadExactly(jdx_, ".jdx", 0, index); !status.ok()) return status;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const IndexRecord record =
        DecodeIndexRecord(std::span<const std::uint8_t, kIndexRecordSize>(index.data() + slot * kIndexRecordSize,
                                                                          kIndexRecordSize));
    if (record.hasHeader()) entries.push_back(IndexEntry{static_cast<std::uint32_t>(base.baseMsgNum + slot), record});
  }
  return Status::Ok();
}

Status MessageBase::ReadMessage(std::uint32_t number, Message& message) const {
  message = Message{};
  BaseHeader base;
  if (Status status = ReadBaseHeader(base); !status.ok()) return status;
  std::uint64_t slotOffset = 0;
  IndexRecord record;
  if (Status status = IndexSlot(base, number, slotOffset, record); !status.ok()) return status;
  if (!record.hasHeader()) return Status::NotFound(About(number) + "deleted");
  HeaderRecord header;
  if (Status status = ReadHeader(IndexEntry{number, record}, header); !status.ok()) return status;
  std::string text;
  if (Status status = ReadText(number, header.fixed, text); !status.ok()) return status;
  message.number = number;
  message.index = record;
  message.header = std::move(header);
  message.text = std::move(text);
  return Status::Ok();
}

Status MessageBase::ReadHeader(const IndexEntry& entry, HeaderRecord& header) const {
  std::uint32_t subfieldLen = 0;
  return ReadHeaderAt(entry.number, entry.record.hdrOffset, header, subfieldLen);
}

Status MessageBase::ReadText(std::uint32_t number, const FixedHeader& fixed, std::string& text) const {
  text.clear();
  if (fixed.txtLen > kMaxTxtLen) {
    return Status::Damaged(About(number) + "TxtLen " + Number(fixed.txtLen) + " is larger than " + Number(kMaxTxtLen));
  }
  const auto outside = [&](std::uint64_t jdtSize) {
    return Status::Damaged(About(number) + "text outside .jdt (TxtOffset " + Number(fixed.txtOffset) + ", TxtLen " +
                           Number(fixed.txtLen) + ", .jdt holds " + Number(jdtSize) + " bytes)");
  };
  std::uint64_t jdtSize = 0;
  // A long text is held against the size of .jdt before its room is taken;
  // an ordinary one is read at once, and the size asked only when the read
  // comes up short, to say why.
  const bool askFirst = fixed.txtLen > kTextReadWithoutSize;
  if (askFirst) {
    if (Status status = FileSize(jdt_, ".jdt", jdtSize); !status.ok()) return status;
    if (std::uint64_t{fixed.txtOffset} + fixed.txtLen > jdtSize) return outside(jdtSize);
  }
  text.resize(fixed.txtLen);
  auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
  std::size_t got = 0;
  if (const int error = ops_.ReadAt(jdt_, fixed.txtOffset, std::span(bytes, text.size()), got); error != 0) {
    return Status::System(SystemReason("cannot read", path_ + ".jdt", error));
  }
  if (got == text.size()) return Status::Ok();
  if (!askFirst) {
    if (Status status = FileSize(jdt_, ".jdt", jdtSize); !status.ok()) return status;
    if (std::uint64_t{fixed.txtOffset} + fixed.txtLen > jdtSize) return outside(jdtSize);
  }
  return Status::Damaged(std::string(".jdt ends at byte ") + Number(std::uint64_t{fixed.txtOffset} + got));
}

// The rest of the checks of a stored header before a change to it, in one
// home for every change: its index record points at a header, the fixed part
// lies past the base header and inside .jhr (`jhrSize`) and decodes, its
// subfields lie inside .jhr and within the limit, and it is the message's own
// header (a cross-linked index would have the change made to another
// message). The subfields themselves are not read.
Status MessageBase::ReadStoredFixed(std::uint32_t number, const IndexRecord& record, std::uint64_t jhrSize,
                                    FixedHeader& fixed, std::uint32_t& subfieldLen, JhrWindow* window) const {
  if (!record.hasHeader()) return Status::NotFound(About(number) + "deleted");
  const std::uint32_t hdrOffset = record.hdrOffset;
  if (hdrOffset < kBaseHeaderSize) {
    return Status::Damaged(About(number) + "index points into the base header (HdrOffset " + Number(hdrOffset) + ")");
  }
  if (std::uint64_t{hdrOffset} + kFixedHeaderSize > jhrSize) {
    return Status::Damaged(About(number) + "index points past .jhr (HdrOffset " + Number(hdrOffset) + ", .jhr holds " +
                           Number(jhrSize) + " bytes)");
  }
  std::array<std::uint8_t, kFixedHeaderSize> copy{};
  std::span<const std::uint8_t> bytes = copy;
  if (window == nullptr) {
    if (Status status = ReadExactly(jhr_, ".jhr", hdrOffset, copy); !status.ok()) return status;
  } else if (Status status = WindowBytes(*window, hdrOffset, kFixedHeaderSize, jhrSize, bytes); !status.ok()) {
    return status;  // within jhrSize, as checked above
  }
  std::string reason;
  if (!DecodeFixedHeader(bytes, fixed, subfieldLen, reason)) return Status::Damaged(About(number) + reason);
  if (subfieldLen > kMaxSubfieldLen) {
    return Status::Damaged(About(number) + "SubfieldLen " + Number(subfieldLen) + " is larger than " +
                           Number(kMaxSubfieldLen));
  }
  if (std::uint64_t{hdrOffset} + kFixedHeaderSize + subfieldLen > jhrSize) {
    return Status::Damaged(About(number) + "subfields run past .jhr (SubfieldLen " + Number(subfieldLen) +
                           " at HdrOffset " + Number(hdrOffset) + ", .jhr holds " + Number(jhrSize) + " bytes)");
  }
  if (fixed.messageNumber != number) {
    return Status::Damaged(About(number) + "the index points at the header of message " +
                           std::to_string(fixed.messageNumber));
  }
  return Status::Ok();
}

// `size` bytes of .jhr at `from`, all within `jhrSize`, through `window`: read
// again only when they are not all in it.
Status MessageBase::WindowBytes(JhrWindow& window, std::uint64_t from, std::size_t size, std::uint64_t jhrSize,
                                std::span<const std::uint8_t>& bytes) const {
  if (!window.Holds(from, size)) {  // its holder has written what it changed
    window.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(jhrSize - from, std::max(size, kMarkWindow))));
    window.at = from;
    if (Status status = ReadExactly(jhr_, ".jhr", from, window.bytes); !status.ok()) {
      window.bytes.clear();
      return status;
    }
  }
  bytes = std::span<const std::uint8_t>(window.bytes).subspan(static_cast<std::size_t>(from - window.at), size);
  return Status::Ok();
}

// What `window` changed, written in one call.
Status MessageBase::WriteWindowChanges(JhrWindow& window) {
  if (window.changedFrom == window.changedTo) return Status::Ok();
  const auto changed =
      std::span<const std::uint8_t>(window.bytes).subspan(window.changedFrom, window.changedTo - window.changedFrom);
  Status status = Write(jhr_, ".jhr", window.at + window.changedFrom, changed);
  window.changedFrom = window.changedTo = 0;
  return status;
}

// The whole index of `jdxSize` bytes in one read, for a batch of changes
// that each find their slot in it; a torn record at its end left out.
Status MessageBase::ReadWholeIndex(std::uint64_t jdxSize, std::vector<std::uint8_t>& index) const {
  if (jdxSize > kMaxIndexBytes) {
    return Status::Damaged(".jdx of " + Number(jdxSize) + " bytes, more than " + Number(kMaxIndexBytes));
  }
  index.resize(static_cast<std::size_t>(jdxSize - jdxSize % kIndexRecordSize));
  return ReadExactly(jdx_, ".jdx", 0, index);
}

// The header message `number` has now, subfields too, with its slot, for a
// change to it.
Status MessageBase::ReadStoredHeader(const BaseHeader& base, std::uint32_t number, std::uint64_t& slotOffset,
                                     IndexRecord& record, HeaderRecord& header, std::uint32_t& subfieldLen) const {
  std::uint64_t jhrSize = 0, jdxSize = 0;
  if (Status status = FileSize(jdx_, ".jdx", jdxSize); !status.ok()) return status;
  if (Status status = SlotOf(base, number, jdxSize / kIndexRecordSize, slotOffset); !status.ok()) return status;
  std::array<std::uint8_t, kIndexRecordSize> slot{};
  if (Status status = ReadExactly(jdx_, ".jdx", slotOffset, slot); !status.ok()) return status;
  record = DecodeIndexRecord(slot);
  if (Status status = FileSize(jhr_, ".jhr", jhrSize); !status.ok()) return status;
  if (Status status = ReadStoredFixed(number, record, jhrSize, header.fixed, subfieldLen); !status.ok()) {
    return status;
  }
  std::vector<std::uint8_t> subfields(subfieldLen);
  if (Status status = ReadExactly(jhr_, ".jhr", std::uint64_t{record.hdrOffset} + kFixedHeaderSize, subfields);
      !status.ok()) {
    return status;
  }
  std::string reason;
  if (!DecodeSubfields(subfields, header.subfields, reason)) return Status::Damaged(About(number) + reason);
  return Status::Ok();
}

// --- Writing -----------------------------------------------------------------------

Status MessageBase::AppendMessage(HeaderRecord header, std::string_view text, std::uint32_t& number) {
  std::vector<NewMessage> one(1);
  one[0].header = std::move(header);
  one[0].text = std::string(text);
  std::vector<std::uint32_t> numbers;
  if (Status status = AppendMessages(std::move(one), numbers); !status.ok()) return status;
  number = numbers.front();
  return Status::Ok();
}

Status MessageBase::AppendMessages(std::vector<NewMessage> messages, std::vector<std::uint32_t>& numbers) {
  std::vector<NewMessageView> views;
  views.reserve(messages.size());
  for (NewMessage& message : messages) views.push_back(NewMessageView{std::move(message.header), message.text});
  return AppendMessageViews(std::move(views), numbers);
}

Status MessageBase::AppendMessageViews(std::vector<NewMessageView> messages, std::vector<std::uint32_t>& numbers) {
  numbers.clear();
  if (Status status = ReadyToWrite(); !status.ok()) return status;
  if (messages.empty()) return Status::Ok();
  BaseHeader base;
  if (Status status = ReadBaseHeader(base); !status.ok()) return status;
  std::uint64_t jhrSize = 0, jdtSize = 0, jdxSize = 0;
  if (Status status = FileSizes(jhrSize, jdtSize, jdxSize); !status.ok()) return status;
  const std::uint64_t firstSlot = jdxSize / kIndexRecordSize;
  if (std::uint64_t{base.baseMsgNum} + firstSlot + (messages.size() - 1) > kLastNumber) {
    return Status::Refused("no message number left above " + Number(base.baseMsgNum + firstSlot - 1));
  }

  // Every message placed, and its bounds checked, before a byte is written.
  // The buffers are sized first: grown instead, they would hold up to twice
  // the bytes. The texts, a batch's megabytes, stay where they are until
  // they are written.
  std::vector<std::uint8_t> headers, records;
  std::size_t headerBytes = 0;  // of bytes in memory: they fit
  for (const NewMessageView& message : messages) {
    headerBytes += kFixedHeaderSize + static_cast<std::size_t>(SubfieldBytes(message.header.subfields));
  }
  headers.reserve(headerBytes);
  records.reserve(messages.size() * kIndexRecordSize);
  std::uint64_t textAt = jdtSize, headerAt = jhrSize;
  std::int64_t active = 0;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    HeaderRecord& header = messages[i].header;
    const std::string_view text = messages[i].text;
    if (text.size() > kMaxTxtLen) {
      return Status::Refused("text of " + Number(text.size()) + " bytes, more than " + Number(kMaxTxtLen));
    }
    if (textAt + text.size() > kMaxFileBytes) return Status::Refused(".jdt would grow past 4 GiB");
    if (Status status = CheckHeaderRoom(header, headerAt); !status.ok()) return status;
    header.fixed.revision = kRevision;
    header.fixed.messageNumber = static_cast<std::uint32_t>(base.baseMsgNum + firstSlot + i);
    header.fixed.txtOffset = static_cast<std::uint32_t>(textAt);
    header.fixed.txtLen = static_cast<std::uint32_t>(text.size());
    SetSubfieldCrcs(header);
    const std::vector<std::uint8_t> encoded = EncodeHeaderRecord(header);
    headers.insert(headers.end(), encoded.begin(), encoded.end());
    const auto record = EncodeIndexRecord(IndexRecordFor(header, headerAt));
    records.insert(records.end(), record.begin(), record.end());
    textAt += text.size();
    headerAt += encoded.size();
    if (!header.fixed.deleted()) ++active;
  }

  // Texts and headers first, synced, so that the index records written next
  // never point at bytes a crash could lose.
  if (Status status = WriteTexts(messages, jdtSize); !status.ok()) return status;
  if (Status status = Write(jhr_, ".jhr", jhrSize, headers); !status.ok()) return status;
  if (textAt != jdtSize) {
    if (Status status = SyncFile(jdt_, ".jdt"); !status.ok()) return status;
  }
  if (Status status = SyncFile(jhr_, ".jhr"); !status.ok()) return status;
  // Written at the slots' place, not at the end: a fragment of a record a
  // stopped writer left is overwritten rather than shifting every number.
  if (Status status = Write(jdx_, ".jdx", firstSlot * kIndexRecordSize, records); !status.ok()) return status;
  if (Status status = WriteBaseHeader(base, active); !status.ok()) return status;
  for (const NewMessageView& message : messages) numbers.push_back(message.header.fixed.messageNumber);
  return Status::Ok();
}

// The messages' texts, one after another from `at` of .jdt: gathered a piece
// at a time, so that a batch's texts are not all copied at once.
Status MessageBase::WriteTexts(const std::vector<NewMessageView>& messages, std::uint64_t at) {
  std::vector<std::uint8_t> piece;
  const auto flush = [&]() -> Status {
    if (piece.empty()) return Status::Ok();
    Status status = Write(jdt_, ".jdt", at, piece);
    at += piece.size();
    piece.clear();
    return status;
  };
  for (const NewMessageView& message : messages) {
    const auto* text = reinterpret_cast<const std::uint8_t*>(message.text.data());
    if (piece.size() + message.text.size() > kTextPiece) {
      if (Status status = flush(); !status.ok()) return status;
    }
    if (message.text.size() >= kTextPiece) {  // written from where it is
      if (Status status = Write(jdt_, ".jdt", at, std::span(text, message.text.size())); !status.ok()) return status;
      at += message.text.size();
      continue;
    }
    if (piece.capacity() == 0) piece.reserve(kTextPiece);
    piece.insert(piece.end(), text, text + message.text.size());
  }
  return flush();
}

Status MessageBase::UpdateFixedHeader(std::uint32_t number, const FixedHeader& fixed) {
  std::vector<Status> results;
  const Status status = UpdateFixedHeaders({{number, fixed}}, results);
  return results.front().ok() ? status : results.front();
}

Status MessageBase::UpdateFixedHeaders(const std::vector<std::pair<std::uint32_t, FixedHeader>>& updates,
                                       std::vector<Status>& results) {
  results.assign(updates.size(), Status::Ok());
  Status first;
  // A write that fails fails its own update; the rest go on after the base
  // is tidied, as they would one call each.
  for (std::size_t next = 0; next < updates.size();) {
    if (Status status = UpdateFixedHeadersFrom(updates, next, results); !status.ok() && first.ok()) first = status;
  }
  return first;
}

Status MessageBase::UpdateFixedHeadersFrom(const std::vector<std::pair<std::uint32_t, FixedHeader>>& updates,
                                           std::size_t& next, std::vector<Status>& results) {
  const std::size_t from = next;
  next = updates.size();
  Status failed = ReadyToWrite();
  BaseHeader base;
  if (failed.ok()) failed = ReadBaseHeader(base);
  std::uint64_t jhrSize = 0, jdxSize = 0;
  if (failed.ok()) failed = FileSize(jhr_, ".jhr", jhrSize);
  if (failed.ok()) failed = FileSize(jdx_, ".jdx", jdxSize);
  std::vector<std::uint8_t> index;
  if (failed.ok()) failed = ReadWholeIndex(jdxSize, index);
  if (!failed.ok()) {
    for (std::size_t i = from; i < updates.size(); ++i) results[i] = failed;
    return failed;
  }
  std::set<std::uint32_t> numbers;
  std::int64_t active = 0;  // of the updates written
  bool wrote = false;
  // The updates go into the window read for their checks and are written
  // with it, one call for the window's worth, before it moves on.
  JhrWindow window;
  std::vector<std::size_t> inWindow;  // the updates the window holds and .jhr not yet
  std::int64_t activeInWindow = 0;
  // Writes what the window holds; if that fails, the updates in it fail and
  // the next call goes on from `resume`, after the base is tidied.
  const auto writeWindow = [&](std::size_t resume) -> Status {
    if (inWindow.empty()) return Status::Ok();
    Status status = WriteWindowChanges(window);
    if (status.ok()) {
      wrote = true;
      active += activeInWindow;
    } else {
      for (const std::size_t i : inWindow) results[i] = status;
      next = resume;
    }
    inWindow.clear();
    activeInWindow = 0;
    return status;
  };
  // After a failed write: the count of what was written, and the failure.
  const auto stop = [&](Status status) {
    if (wrote) {
      if (Status counted = WriteBaseHeader(base, active); !counted.ok()) {
        for (std::size_t j = next; j < updates.size(); ++j) results[j] = counted;
        next = updates.size();
      }
    }
    return status;
  };
  for (std::size_t i = from; i < updates.size(); ++i) {
    const auto& [number, fixed] = updates[i];
    Status& result = results[i];
    if (!numbers.insert(number).second) {
      result = Status::Refused(About(number) + "given two new headers at once");
      continue;
    }
    // The fixed part alone: the subfields stay as they are.
    std::uint64_t slot = 0;
    if (result = SlotOf(base, number, index.size() / kIndexRecordSize, slot); !result.ok()) continue;
    const auto* slotBytes = index.data() + static_cast<std::size_t>(slot);
    const IndexRecord record =
        DecodeIndexRecord(std::span<const std::uint8_t, kIndexRecordSize>(slotBytes, kIndexRecordSize));
    // The window moves on for a header outside it: what it holds is written first.
    if (!window.Holds(record.hdrOffset, kFixedHeaderSize)) {
      if (Status status = writeWindow(i); !status.ok()) return stop(status);
    }
    FixedHeader stored;
    std::uint32_t subfieldLen = 0;
    if (result = ReadStoredFixed(number, record, jhrSize, stored, subfieldLen, &window); !result.ok()) continue;
    FixedHeader changed = fixed;
    changed.revision = stored.revision;
    changed.messageNumber = stored.messageNumber;
    changed.txtOffset = stored.txtOffset;
    changed.txtLen = stored.txtLen;
    const auto encoded = EncodeFixedHeader(changed, subfieldLen);
    window.Change(record.hdrOffset, encoded);
    inWindow.push_back(i);
    activeInWindow += stored.deleted() == changed.deleted() ? 0 : changed.deleted() ? -1 : 1;
  }
  if (Status status = writeWindow(updates.size()); !status.ok()) return stop(status);
  if (!wrote) return Status::Ok();
  if (Status status = WriteBaseHeader(base, active); !status.ok()) {
    for (std::size_t i = from; i < updates.size(); ++i) {
      if (results[i].ok()) results[i] = status;
    }
    return status;
  }
  return Status::Ok();
}

Status MessageBase::ReplaceHeader(std::uint32_t number, HeaderRecord header) {
  std::vector<NewHeader> one(1);
  one[0].number = number;
  one[0].header = std::move(header);
  return ReplaceHeaders(std::move(one));
}

Status MessageBase::ReplaceHeaders(std::vector<NewHeader> headers) {
  if (Status status = ReadyToWrite(); !status.ok()) return status;
  if (headers.empty()) return Status::Ok();
  BaseHeader base;
  if (Status status = ReadBaseHeader(base); !status.ok()) return status;
  std::uint64_t jhrSize = 0, jdxSize = 0;
  if (Status status = FileSize(jhr_, ".jhr", jhrSize); !status.ok()) return status;
  if (Status status = FileSize(jdx_, ".jdx", jdxSize); !status.ok()) return status;
  // The index read once and the old headers through a window, not a few
  // reads each.
  std::vector<std::uint8_t> index;
  if (Status status = ReadWholeIndex(jdxSize, index); !status.ok()) return status;
  JhrWindow window;

  // What each message has now, and where its new header goes.
  struct Old {
    std::uint64_t slotOffset = 0;
    IndexRecord record;
    HeaderRecord header;
    std::uint32_t subfieldLen = 0;
    std::uint64_t newOffset = 0;
  };
  std::vector<Old> olds(headers.size());
  std::vector<std::uint8_t> appended;
  std::set<std::uint32_t> numbers;
  std::int64_t active = 0;
  for (std::size_t i = 0; i < headers.size(); ++i) {
    NewHeader& next = headers[i];
    Old& old = olds[i];
    if (!numbers.insert(next.number).second) {
      return Status::Refused(About(next.number) + "given two new headers at once");
    }
    if (Status status = SlotOf(base, next.number, index.size() / kIndexRecordSize, old.slotOffset); !status.ok()) {
      return status;
    }
    old.record = DecodeIndexRecord(std::span<const std::uint8_t, kIndexRecordSize>(
        index.data() + static_cast<std::size_t>(old.slotOffset), kIndexRecordSize));
    if (Status status = ReadStoredFixed(next.number, old.record, jhrSize, old.header.fixed, old.subfieldLen, &window);
        !status.ok()) {
      return status;
    }
    std::span<const std::uint8_t> subfields;
    if (Status status = WindowBytes(window, std::uint64_t{old.record.hdrOffset} + kFixedHeaderSize, old.subfieldLen,
                                    jhrSize, subfields);
        !status.ok()) {
      return status;
    }
    if (std::string reason; !DecodeSubfields(subfields, old.header.subfields, reason)) {
      return Status::Damaged(About(next.number) + reason);
    }
    old.newOffset = jhrSize + appended.size();
    if (Status status = CheckHeaderRoom(next.header, old.newOffset); !status.ok()) return status;
    next.header.fixed.revision = kRevision;
    next.header.fixed.messageNumber = next.number;
    next.header.fixed.txtOffset = old.header.fixed.txtOffset;
    next.header.fixed.txtLen = old.header.fixed.txtLen;
    SetSubfieldCrcs(next.header);
    const std::vector<std::uint8_t> encoded = EncodeHeaderRecord(next.header);
    appended.insert(appended.end(), encoded.begin(), encoded.end());
    active += (next.header.fixed.deleted() ? 0 : 1) - (old.header.fixed.deleted() ? 0 : 1);
  }

  // New headers synced before the index points at them; the index synced
  // before the old headers are retired, so a crash leaves one of the two in use.
  if (Status status = Write(jhr_, ".jhr", jhrSize, appended); !status.ok()) return status;
  if (Status status = SyncFile(jhr_, ".jhr"); !status.ok()) return status;
  std::vector<std::uint64_t> slots;
  slots.reserve(olds.size());
  for (std::size_t i = 0; i < headers.size(); ++i) {
    const auto record = EncodeIndexRecord(IndexRecordFor(headers[i].header, olds[i].newOffset));
    std::copy(record.begin(), record.end(), index.begin() + static_cast<std::ptrdiff_t>(olds[i].slotOffset));
    slots.push_back(olds[i].slotOffset);
  }
  if (Status status = WriteIndexSlots(index, std::move(slots)); !status.ok()) return status;
  if (Status status = SyncFile(jdx_, ".jdx"); !status.ok()) return status;
  // The old headers retired through a window too, a write for each window.
  JhrWindow retiring;
  for (const Old& old : olds) {
    FixedHeader retired = old.header.fixed;
    retired.attribute |= kAttrDeleted;
    retired.txtLen = 0;
    if (!retiring.Holds(old.record.hdrOffset, kFixedHeaderSize)) {
      std::span<const std::uint8_t> ignored;
      if (Status status = WriteWindowChanges(retiring); !status.ok()) return status;
      if (Status status = WindowBytes(retiring, old.record.hdrOffset, kFixedHeaderSize, jhrSize, ignored);
          !status.ok()) {
        return status;
      }
    }
    retiring.Change(old.record.hdrOffset, EncodeFixedHeader(retired, old.subfieldLen));
  }
  if (Status status = WriteWindowChanges(retiring); !status.ok()) return status;
  return WriteBaseHeader(base, active);
}

// The records at `slots` of `index`, the whole index as it is to be: slots
// near each other go in one write, with the records between them, which the
// lock keeps as `index` holds them.
Status MessageBase::WriteIndexSlots(const std::vector<std::uint8_t>& index, std::vector<std::uint64_t> slots) {
  std::sort(slots.begin(), slots.end());
  for (std::size_t first = 0; first < slots.size();) {
    std::size_t last = first;
    while (last + 1 < slots.size() && slots[last + 1] - slots[last] <= kIndexWriteGap) ++last;
    const auto from = static_cast<std::size_t>(slots[first]);
    const auto to = static_cast<std::size_t>(slots[last]) + kIndexRecordSize;
    if (Status status = Write(jdx_, ".jdx", from, std::span(index).subspan(from, to - from)); !status.ok()) {
      return status;
    }
    first = last + 1;
  }
  return Status::Ok();
}

Status MessageBase::DeleteMessage(std::uint32_t number) {
  if (Status status = ReadyToWrite(); !status.ok()) return status;
  BaseHeader base;
  if (Status status = ReadBaseHeader(base); !status.ok()) return status;
  std::uint64_t slotOffset = 0;
  IndexRecord record;
  HeaderRecord stored;
  std::uint32_t subfieldLen = 0;
  if (Status status = ReadStoredHeader(base, number, slotOffset, record, stored, subfieldLen); !status.ok()) {
    return status;
  }
  const bool wasDeleted = stored.fixed.deleted();
  stored.fixed.attribute |= kAttrDeleted;
  if (Status status = Write(jhr_, ".jhr", record.hdrOffset, EncodeFixedHeader(stored.fixed, subfieldLen));
      !status.ok()) {
    return status;
  }
  if (Status status = Write(jdx_, ".jdx", slotOffset, EncodeIndexRecord(IndexRecord{kNone, kNone})); !status.ok()) {
    return status;
  }
  return WriteBaseHeader(base, wasDeleted ? 0 : -1);
}

Status MessageBase::RecountActive(std::uint32_t& active) {
  active = 0;
  if (Status status = RequireWritable(); !status.ok()) return status;
  BaseHeader base;
  if (Status status = ReadBaseHeader(base); !status.ok()) return status;
  std::vector<IndexEntry> entries;
  if (Status status = ListMessages(entries); !status.ok()) return status;
  for (const IndexEntry& entry : entries) {
    HeaderRecord header;
    // A header that cannot be read is counted: nobody deleted it.
    if (!ReadHeader(entry, header).ok() || !header.fixed.deleted()) ++active;
  }
  if (active == base.activeMsgs) return Status::Ok();
  return WriteBaseHeader(base, std::int64_t{active} - base.activeMsgs);
}

Status MessageBase::Tidy(std::vector<std::string>& repairs) {
  repairs.clear();
  if (Status status = RequireWritable(); !status.ok()) return status;
  BaseHeader base;
  if (Status status = ReadBaseHeader(base); !status.ok()) return status;
  std::uint64_t jhrSize = 0, jdtSize = 0, jdxSize = 0;
  if (Status status = FileSizes(jhrSize, jdtSize, jdxSize); !status.ok()) return status;
  if (jdxSize > kMaxIndexBytes) {
    return Status::Damaged(".jdx of " + Number(jdxSize) + " bytes, more than " + Number(kMaxIndexBytes));
  }

  // A writer stopped in the middle of an index record left a fragment.
  if (jdxSize % kIndexRecordSize != 0) {
    const std::uint64_t whole = jdxSize - jdxSize % kIndexRecordSize;
    if (Status status = Truncate(jdx_, ".jdx", whole); !status.ok()) return status;
    repairs.push_back(".jdx: a torn index record at byte " + Number(whole) + " cut off");
    jdxSize = whole;
  }
  std::vector<std::uint8_t> index(static_cast<std::size_t>(jdxSize));
  if (Status status = ReadExactly(jdx_, ".jdx", 0, index); !status.ok()) return status;
  // The header offsets index records point at, sorted (as a writer that
  // appends leaves them, mostly) for lookups by halves.
  std::vector<std::uint64_t> inUse;
  inUse.reserve(index.size() / kIndexRecordSize);
  for (std::size_t at = 0; at < index.size(); at += kIndexRecordSize) {
    const IndexRecord record =
        DecodeIndexRecord(std::span<const std::uint8_t, kIndexRecordSize>(index.data() + at, kIndexRecordSize));
    if (record.hasHeader()) inUse.push_back(record.hdrOffset);
  }
  if (!std::is_sorted(inUse.begin(), inUse.end())) std::sort(inUse.begin(), inUse.end());
  const auto used = [&inUse](std::uint64_t offset) { return std::binary_search(inUse.begin(), inUse.end(), offset); };

  // Every header in turn, each bounded by the file before it is used; the
  // .jhr read in large pieces, not a header at a time.
  struct Walked {
    std::uint64_t at;
    FixedHeader fixed;
    std::uint32_t subfieldLen;
    bool kept;      // in use, or Deleted already
    bool readable;  // Deleted and in use: its subfields decode too, as ReadHeader wants them
  };
  std::vector<Walked> walked;
  walked.reserve(inUse.size());  // most headers are in use: a grown walk would copy them all again
  std::uint64_t at = kBaseHeaderSize;
  std::string tear;  // why the walk stopped before the end, if it did
  std::vector<std::uint8_t> window;
  std::uint64_t windowAt = 0;
  // The bytes [from, from + size) of the .jhr, all within jhrSize.
  const auto bytesAt = [&](std::uint64_t from, std::size_t size, std::span<const std::uint8_t>& bytes) -> Status {
    if (from < windowAt || from + size > windowAt + window.size()) {
      const std::uint64_t length = std::min<std::uint64_t>(jhrSize - from, std::max<std::size_t>(size, kTidyWindow));
      window.resize(static_cast<std::size_t>(length));
      windowAt = from;
      if (Status status = ReadExactly(jhr_, ".jhr", from, window); !status.ok()) return status;
    }
    bytes = std::span<const std::uint8_t>(window).subspan(static_cast<std::size_t>(from - windowAt), size);
    return Status::Ok();
  };
  while (at < jhrSize) {
    if (jhrSize - at < kFixedHeaderSize) {
      tear = "a header cut short";
      break;
    }
    std::span<const std::uint8_t> bytes;
    if (Status status = bytesAt(at, kFixedHeaderSize, bytes); !status.ok()) return status;
    Walked header{at, {}, 0, false, false};
    if (!DecodeFixedHeader(bytes, header.fixed, header.subfieldLen, tear)) break;
    if (header.subfieldLen > kMaxSubfieldLen || header.subfieldLen > jhrSize - at - kFixedHeaderSize) {
      tear = "subfields cut short";
      break;
    }
    header.kept = header.fixed.deleted() || used(at);
    // Whether the subfields decode matters only to the count of a Deleted
    // header in use (a header that cannot be read is counted): the others
    // are not decoded, which would cost the walk most of its time.
    if (header.fixed.deleted() && used(at)) {
      std::span<const std::uint8_t> subfieldBytes;
      if (Status status = bytesAt(at + kFixedHeaderSize, header.subfieldLen, subfieldBytes); !status.ok()) {
        return status;
      }
      std::vector<Subfield> subfields;
      std::string ignored;
      header.readable = DecodeSubfields(subfieldBytes, subfields, ignored);
    }
    walked.push_back(header);
    at += kFixedHeaderSize + header.subfieldLen;
  }
  window = {};
  const std::uint64_t walkedTo = at;
  // Nothing in use at or behind `cut` (the end of the last header kept) may go.
  std::uint64_t cut = kBaseHeaderSize;
  for (const Walked& header : walked) {
    if (header.kept) cut = header.at + kFixedHeaderSize + header.subfieldLen;
  }
  // An index record behind the last header kept points behind a tear, or
  // into the middle of a header: nothing is cut then.
  const bool inUseBehind = !inUse.empty() && inUse.back() >= cut;
  if (walkedTo < jhrSize && inUseBehind) {
    repairs.push_back(".jhr: " + tear + " at byte " + Number(walkedTo) +
                      ", with headers in use behind it; left as it is");
  }
  if (!inUseBehind && cut < jhrSize) {
    std::size_t dropped = 0;
    for (const Walked& header : walked) dropped += header.at >= cut ? 1 : 0;
    if (Status status = Truncate(jhr_, ".jhr", cut); !status.ok()) return status;
    repairs.push_back(".jhr: " + Number(dropped) + " headers no index record points at" +
                      (walkedTo < jhrSize ? " and a torn one" : "") + " cut off at byte " + Number(cut));
    jhrSize = cut;
  }
  std::size_t retired = 0;
  std::uint64_t textEnd = 0;
  for (const Walked& header : walked) {
    if (header.at >= jhrSize) break;
    if (header.kept) {
      if (header.fixed.txtLen != 0) {
        textEnd = std::max(textEnd, std::uint64_t{header.fixed.txtOffset} + header.fixed.txtLen);
      }
      continue;
    }
    FixedHeader fixed = header.fixed;
    fixed.attribute |= kAttrDeleted;
    fixed.txtLen = 0;  // its text, if any, is another header's or nobody's
    if (Status status = Write(jhr_, ".jhr", header.at, EncodeFixedHeader(fixed, header.subfieldLen)); !status.ok()) {
      return status;
    }
    ++retired;
  }
  if (retired != 0) repairs.push_back(".jhr: " + Number(retired) + " headers no index record points at marked Deleted");
  // Text behind every header's text was written for a header that never
  // came (or was cut off): nobody's.
  if (walkedTo >= jhrSize && jdtSize > textEnd) {
    if (Status status = Truncate(jdt_, ".jdt", textEnd); !status.ok()) return status;
    repairs.push_back(".jdt: " + Number(jdtSize - textEnd) + " bytes no header uses cut off");
  }
  // ActiveMsgs counted again from the walk, as RecountActive counts: every
  // index record that points at a header, unless that header is Deleted; one
  // that cannot be read is counted (nobody deleted it). Only a record that
  // points at no header the walk found is read on its own.
  // The walk is in the order of the file: a header is found by halves.
  const auto walkedEnd = std::lower_bound(walked.begin(), walked.end(), jhrSize,
                                          [](const Walked& header, std::uint64_t offset) { return header.at < offset; });
  const auto walkedAt = [&](std::uint64_t offset) -> const Walked* {
    const auto found = std::lower_bound(walked.begin(), walkedEnd, offset,
                                        [](const Walked& header, std::uint64_t from) { return header.at < from; });
    return found != walkedEnd && found->at == offset ? &*found : nullptr;
  };
  const std::uint64_t slots = index.size() / kIndexRecordSize;
  if (slots > 0 && base.baseMsgNum + (slots - 1) > kLastNumber) {
    return Status::Damaged(".jdx holds " + Number(slots) + " slots, more numbers than are left above BaseMsgNum " +
                           Number(base.baseMsgNum));
  }
  std::uint32_t active = 0;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const IndexRecord record = DecodeIndexRecord(
        std::span<const std::uint8_t, kIndexRecordSize>(index.data() + slot * kIndexRecordSize, kIndexRecordSize));
    if (!record.hasHeader()) continue;
    if (const Walked* found = walkedAt(record.hdrOffset); found != nullptr) {
      if (!found->readable || !found->fixed.deleted()) ++active;
      continue;
    }
    HeaderRecord header;
    const IndexEntry entry{static_cast<std::uint32_t>(base.baseMsgNum + slot), record};
    if (!ReadHeader(entry, header).ok() || !header.fixed.deleted()) ++active;
  }
  if (active != base.activeMsgs) {
    if (Status status = WriteBaseHeader(base, std::int64_t{active} - base.activeMsgs); !status.ok()) return status;
  }
  if (Status status = Sync(); !status.ok()) return status;
  interrupted_ = false;
  return Status::Ok();
}

Status MessageBase::Sync() {
  if (jdtDirty_) {
    if (Status status = SyncFile(jdt_, ".jdt"); !status.ok()) return status;
  }
  if (jhrDirty_) {
    if (Status status = SyncFile(jhr_, ".jhr"); !status.ok()) return status;
  }
  if (jdxDirty_) {
    if (Status status = SyncFile(jdx_, ".jdx"); !status.ok()) return status;
  }
  return Status::Ok();
}

}  // namespace listgate::jam
