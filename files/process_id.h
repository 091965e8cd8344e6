// The process numbers in temporary names (files/temporary_name.h): this
// process's, and whether the process of a leftover's number is gone. One
// source file per kind of system (process_id.cpp, process_id_windows.cpp).
#ifndef LISTGATE_FILES_PROCESS_ID_H
#define LISTGATE_FILES_PROCESS_ID_H

namespace listgate::files {

long OwnProcessId();

// True only when no process has the number `id` (not for one that runs
// under another user and cannot be asked).
bool ProcessIsGone(long id);

}  // namespace listgate::files

#endif  // LISTGATE_FILES_PROCESS_ID_H
