// The one place that reads message files of the area from the disk: it never
// waits (a FIFO called "3.msg" would otherwise hold the run, and the area's
// lock, for ever), reads only regular files of bounded size, and says what
// went wrong in words that are true.
#ifndef LISTGATE_MSGAREA_MESSAGE_READER_H
#define LISTGATE_MSGAREA_MESSAGE_READER_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace listgate::msgarea {

// What reading a message file found besides its bytes.
struct FileFacts {
  std::time_t modified = 0;
  unsigned mode = 0644;
  uid_t owner = 0;
  gid_t group = 0;
  // Which file it is: two names of one file (a hard link) share these, and a
  // name that another tool renumbered or replaced meanwhile has others.
  dev_t device = 0;
  ino_t inode = 0;
};

// The whole of the regular file `path`, taken relative to the directory
// `directoryFd` (or AT_FDCWD), at most `limit` bytes; symbolic links are not
// followed. False and a reason for anything else: a file that cannot be
// opened, that is no regular file (a FIFO, a socket, a device, a folder),
// that is larger than `limit`, or that does not read whole.
bool ReadMessageFile(int directoryFd, const std::string& path, std::size_t limit, std::vector<std::uint8_t>& bytes,
                     FileFacts& facts, std::string& reason);

// Exactly `size` bytes of `fd` into `bytes`. False and a reason when a read
// fails or the file ends sooner than its size said (it changed while it was
// read, or its size is not what it holds).
bool ReadExactly(int fd, std::size_t size, std::vector<std::uint8_t>& bytes, std::string& reason);

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_MESSAGE_READER_H
