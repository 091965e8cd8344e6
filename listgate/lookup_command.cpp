// listgate lookup: what screening would answer for an address, index by
// index, with the nodelist line behind each answer.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fidonet/address.h"
#include "fidonet/ascii.h"
#include "listgate/commands.h"
#include "modulehost/host_config.h"
#include "nodelist/index_probe.h"
#include "nodelist/index_search.h"
#include "nodelist/v7_data_layout.h"
#include "nodelist/v7_record_reader.h"

namespace listgate::command {
namespace {

using fidonet::AddressText;
using fidonet::EqualsIgnoringCase;
using modulehost::ConfigError;
using modulehost::FeatureLine;
using modulehost::HostConfig;

// Filled by the command line parser and read by RunLookup once parsing is done.
struct LookupArguments {
  std::vector<std::string> addresses;
  std::string config;
  std::vector<std::string> indexes;
};

// NODEX.ndx -> NODEX.dat (the suffix's case kept); empty when the name does
// not end in .ndx.
std::string Sibling(const std::string& indexPath, const char* lowerSuffix, const char* upperSuffix) {
  // Keeps size() - 4 below from wrapping around on a name shorter than the suffix.
  if (indexPath.size() < 4) return {};
  const std::string suffix = indexPath.substr(indexPath.size() - 4);
  const std::string stem = indexPath.substr(0, indexPath.size() - 4);
  // Only the two pure cases match: NODEX.NDX leads to NODEX.DAT, while NODEX.Ndx gives an empty
  // string.
  if (suffix == ".ndx") return stem + lowerSuffix;
  if (suffix == ".NDX") return stem + upperSuffix;
  return {};
}

// Answers the value stored under the address, or -1 when there is none. The value is what
// PrintRecord takes as the place of the record in the DAT file.
std::int32_t Find(const std::string& path, NodeAddress target) {
  return nodelist::FindInIndex(path.c_str(), &target, nodelist::CompareAddressKey);
}

// The nodelist line of the record a value points at: the raw line from the
// DTP, else the fields the DAT record holds.
void PrintRecord(const std::string& indexPath, std::int32_t value) {
  // The DAT and DTP files are looked for beside the index under the same stem. An index with
  // another suffix still counts for the verdict; only its record lines are left out, without a
  // message.
  const std::string datPath = Sibling(indexPath, ".dat", ".DAT");
  if (datPath.empty()) return;
  std::string error;
  const std::optional<nodelist::DatRecord> record =
      nodelist::ReadDatRecord(datPath, static_cast<std::uint32_t>(value), error);
  // A record that cannot be read is noted in the output and changes neither the verdict nor the
  // exit status, since the index alone decides what is listed.
  if (!record) {
    std::printf("      (%s)\n", error.c_str());
    return;
  }
  // A record without a DTP offset, or one whose DTP line cannot be read, falls through to the DAT
  // fields below. The reason from the DTP is not printed then.
  if (record->dtpOffset) {
    const std::optional<std::string> line = nodelist::ReadDtpLine(
        Sibling(indexPath, ".dtp", ".DTP"), *record->dtpOffset, (record->flags & nodelist::dat::kFlagPoint) != 0, error);
    if (line) {
      std::printf("      %s\n", line->c_str());
      return;
    }
  }
  std::printf("      %s: %s, %s, %s, %s\n", AddressText(record->address).c_str(), record->name.c_str(),
              record->city.c_str(), record->sysop.c_str(), record->phone.c_str());
}

// One address: each index's answers, then screening's verdict. True when the
// node is listed.
bool LookUp(const NodeAddress& address, const std::vector<std::string>& indexes) {
  // The node is searched with point 0, so for 2:240/100.5 the first key is 2:240/100.0 and the
  // second the address itself.
  NodeAddress node = address;
  node.point = 0;
  const bool isPoint = address.point != 0;
  bool nodeListed = false;
  bool pointListed = false;
  std::printf("%s\n", AddressText(address).c_str());
  for (const std::string& index : indexes) {
    const std::int32_t nodeValue = Find(index, node);
    // For an address that is no point the node's answer is taken over, which saves a second search
    // for the same key.
    const std::int32_t pointValue = isPoint ? Find(index, address) : nodeValue;
    // One index that answers is enough, and a later one cannot undo it. The loop still goes
    // through the rest, so that each index shows its own answer.
    nodeListed = nodeListed || nodeValue != -1;
    pointListed = pointListed || pointValue != -1;
    std::printf("  %s: node %s", index.c_str(), nodeValue != -1 ? "listed" : "not listed");
    if (isPoint) std::printf(", point %s", pointValue != -1 ? "listed" : "not listed");
    std::printf("\n");
    if (nodeValue != -1) PrintRecord(index, nodeValue);
    if (isPoint && pointValue != -1) PrintRecord(index, pointValue);
  }
  std::printf("  screening: node %s", nodeListed ? "listed" : "UNLISTED");
  if (isPoint) std::printf(", point %s", pointListed ? "listed" : "UNLISTED");
  std::printf("\n");
  // The point's answer is shown but not returned: a listed node with an unlisted point counts as
  // listed.
  return nodeListed;
}

// The index files the Host configuration names for the module, in order.
std::vector<std::string> IndexesOfConfig(const std::string& path) {
  // Throws ConfigError when the configuration is refused; RunLookup turns that into exit status 2.
  const HostConfig config = modulehost::ReadHostConfig(path);
  std::vector<std::string> indexes;
  for (const FeatureLine& line : config.featureLines) {
    // A ListGate Nodelist line without a file is passed over here, and words after the file are
    // ignored.
    if (line.words.size() >= 3 && EqualsIgnoringCase(line.words[0], "ListGate") && EqualsIgnoringCase(line.words[1], "Nodelist")) {
      indexes.push_back(line.words[2]);
    }
  }
  return indexes;
}

// Returns the exit status. The configuration, the indexes and the addresses are all checked before
// the first LookUp, so a refused run prints no answers on standard output.
int RunLookup(const LookupArguments& arguments) {
  // The indexes of --index come first and those of the configuration are appended, which is the
  // order LookUp searches and prints them in.
  std::vector<std::string> indexes = arguments.indexes;
  if (!arguments.config.empty()) {
    try {
      const std::vector<std::string> configured = IndexesOfConfig(arguments.config);
      indexes.insert(indexes.end(), configured.begin(), configured.end());
    } catch (const ConfigError& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 2;
    }
  }
  if (indexes.empty()) {
    std::fprintf(stderr, "listgate lookup: no index file: give --index FILE or --config with ListGate Nodelist lines\n");
    return 2;
  }
  // The search answers "not listed" for a file it cannot read as well: ask
  // first, so that a broken index is never taken for an unlisted node.
  bool searchable = true;
  // Each index is probed before the run gives up, so that one run names all the broken ones.
  for (const std::string& index : indexes) {
    if (const std::optional<std::string> reason = nodelist::ProbeIndexFile(index)) {
      std::fprintf(stderr, "listgate lookup: %s: %s\n", index.c_str(), reason->c_str());
      searchable = false;
    }
  }
  if (!searchable) return 2;
  // The addresses are parsed in a pass of their own: a bad third address stops the run before the
  // first two are looked up.
  std::vector<NodeAddress> addresses;
  for (const std::string& text : arguments.addresses) {
    const std::optional<NodeAddress> address = modulehost::ParseOwnAddress(text);
    if (!address) {
      std::fprintf(stderr, "listgate lookup: '%s' is not an address zone:net/node[.point]\n", text.c_str());
      return 2;
    }
    addresses.push_back(*address);
  }
  bool allListed = true;
  // LookUp stands left of &&, so it runs for each address even after one was unlisted. The other
  // way round, the first unlisted node would silence the rest.
  for (const NodeAddress& address : addresses) allListed = LookUp(address, indexes) && allListed;
  return allListed ? 0 : 1;
}

}  // namespace

void AddLookupCommand(CLI::App& app) {
  // The options write into this object during parsing and the callback reads it afterwards, both
  // after this function has returned. The callback's copy of the shared_ptr keeps it alive until
  // then.
  auto arguments = std::make_shared<LookupArguments>();
  CLI::App* command = app.add_subcommand(
      "lookup",
      "Look addresses up as screening does: the node (point 0) in each index in turn, listed if any index answers; "
      "for a point also the point itself, as the crash-mail point check does. Shows each index's answers and the "
      "nodelist line from NODEX.dat/NODEX.dtp beside the index. Exit 0: every node listed; 1: some node unlisted; "
      "2: bad arguments or configuration, or an index that cannot be searched (missing, not a regular file, too "
      "short, or a control or root block that makes no sense), named on standard error; nothing is looked up then.");
  command->add_option("addresses", arguments->addresses, "Addresses zone:net/node[.point]")->required();
  command->add_option("--config", arguments->config,
                      "Host configuration file: its \"ListGate Nodelist FILE\" lines name the indexes")
      ->check(CLI::ExistingFile);
  // Without allow_extra_args(false) a vector option takes the words that follow as well: in
  // "--index NODEX.ndx 2:240/100" the address would be taken for a second index.
  command->add_option("--index", arguments->indexes,
                      "An index file (NODEX.ndx); repeat the option or separate files by commas for more. Searched "
                      "in the order given, before those of --config")
      ->allow_extra_args(false)
      ->delimiter(',');
  command->footer("See listgate-lookup(1).");
  // A callback has no return value, so a status other than 0 leaves as a RuntimeError, which main
  // turns into the exit status.
  command->callback([arguments] {
    const int code = RunLookup(*arguments);
    if (code != 0) throw CLI::RuntimeError(code);
  });
}

}  // namespace listgate::command
