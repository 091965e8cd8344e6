// Before a run of the ListGate module touches anything: the nodelist indexes
// its configuration names must be there and readable. A module that cannot
// see its nodelist answers "unlisted" for every node and bounces good mail;
// the Host stops the run instead.
#ifndef LISTGATE_MODULEHOST_NODELIST_CHECK_H
#define LISTGATE_MODULEHOST_NODELIST_CHECK_H

#include <string>

#include "modulehost/host_config.h"

namespace listgate::modulehost {

// The feature name of the module whose "Nodelist" lines are checked.
inline constexpr char kListGateFeatureName[] = "ListGate";
// The index files the ListGate module takes.
inline constexpr std::size_t kMaxNodelistLines = 20;

// Checks the "ListGate Nodelist <path>" lines of the configuration when the
// module loaded reports `featureName` "ListGate" (any other module's lines
// are its own business): at least one, at most kMaxNodelistLines, each with
// a path, each path a file that can serve as an index. Throws ConfigError
// ("file:line: reason" for a line, "path: reason" for a file) on the first
// fault.
void CheckNodelistLines(const HostConfig& config, const std::string& featureName);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_NODELIST_CHECK_H
