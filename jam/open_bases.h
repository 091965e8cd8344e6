// Which JAM bases this process has open, by the device and inode of their
// .jhr.
//
// The lock on a base is a POSIX record lock: it belongs to the process, not
// to a descriptor, and closing ANY descriptor of the .jhr in the process drops
// it. A second MessageBase over the same files would therefore both "get" the
// lock while the first holds it and, when closed, silently release the first
// one's lock. MessageBase claims its .jhr here before it opens it and refuses
// a base that is claimed already. Safe to call from several threads.
#ifndef LISTGATE_JAM_OPEN_BASES_H
#define LISTGATE_JAM_OPEN_BASES_H

#include <sys/types.h>

namespace listgate::jam {

// True when the file was not claimed and now is.
bool ClaimBase(dev_t device, ino_t inode);
// REQUIRES: the file was claimed by the caller.
void ReleaseBase(dev_t device, ino_t inode);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_OPEN_BASES_H
