// Windows error codes (GetLastError) as the errno values the tools report
// and test everywhere else, so that one message serves both systems. Built
// into the Windows builds only.
#ifndef LISTGATE_PLATFORM_WINDOWS_ERROR_H
#define LISTGATE_PLATFORM_WINDOWS_ERROR_H

namespace listgate::platform {

// ENOENT, EACCES, EEXIST, ENOSPC, EROFS, EBUSY (another program has the file
// open and does not share it), ENAMETOOLONG, EINVAL; EIO for anything else.
int ErrnoOfWindowsError(unsigned long error) noexcept;

}  // namespace listgate::platform

#endif  // LISTGATE_PLATFORM_WINDOWS_ERROR_H
