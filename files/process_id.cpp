#include "files/process_id.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace listgate::files {

long OwnProcessId() { return static_cast<long>(::getpid()); }

bool ProcessIsGone(long id) { return ::kill(static_cast<pid_t>(id), 0) != 0 && errno == ESRCH; }

}  // namespace listgate::files
