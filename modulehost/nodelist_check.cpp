/*
 * Walks the configuration's feature lines in order, throws at the first bad Nodelist line and,
 * after the last line, when no Nodelist line was found.
 */
#include "modulehost/nodelist_check.h"

#include "fidonet/ascii.h"
#include "nodelist/index_probe.h"

namespace listgate::modulehost {

void CheckNodelistLines(const HostConfig& config, const std::string& featureName) {
  using fidonet::EqualsIgnoringCase;
  if (!EqualsIgnoringCase(featureName, kListGateFeatureName)) return;
  std::size_t count = 0;
  for (const FeatureLine& line : config.featureLines) {
    // The size test comes first, so a line of one word is passed over before words[1] is read.
    if (line.words.size() < 2 || !EqualsIgnoringCase(line.words[0], kListGateFeatureName) ||
        !EqualsIgnoringCase(line.words[1], "Nodelist")) {
      continue;
    }
    const std::string where = line.file + ":" + std::to_string(line.line) + ": ";
    // Counted before its path is looked at: the 20th line passes, the 21st throws without being
    // probed.
    if (++count > kMaxNodelistLines) {
      throw ConfigError(where + "more than " + std::to_string(kMaxNodelistLines) +
                        " Nodelist lines; the module takes " + std::to_string(kMaxNodelistLines));
    }
    if (line.words.size() < 3 || line.words[2].empty()) throw ConfigError(where + "Nodelist needs the path of an index");
    if (const std::optional<std::string> reason = nodelist::ProbeIndexFile(line.words[2])) {
      // Cuts the closing ": " from where: "a.cfg:7: " has 9 characters, of which the first 7 are
      // kept.
      throw ConfigError(line.words[2] + ": " + *reason + " (named at " + where.substr(0, where.size() - 2) + ")");
    }
  }
  if (count == 0) {
    throw ConfigError(config.file + ": no \"" + std::string(kListGateFeatureName) +
                      " Nodelist\" line: without an index the module screens nothing");
  }
}

}  // namespace listgate::modulehost
