// The heap set for a compile: freed memory kept for the next arrays instead
// of handed back and faulted in again, since a compile is short and its
// arrays come and go phase by phase. One source file per kind of system
// (heap_tuning.cpp: glibc's mallopt; heap_tuning_windows.cpp: nothing).
#ifndef LISTGATE_LISTGATE_HEAP_TUNING_H
#define LISTGATE_LISTGATE_HEAP_TUNING_H

namespace listgate::command {

void KeepFreedMemoryForACompile();

}  // namespace listgate::command

#endif  // LISTGATE_LISTGATE_HEAP_TUNING_H
