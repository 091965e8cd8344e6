// The Host configuration file of `listgate screen`, in FidoNet style.
//
//   ; a comment runs to the end of the line
//   Address  2:240/1          ; our main address, handed to the module
//   Address  2:240/1.5        ; further lines: our other addresses
//   Netmail  /var/spool/fido/netmail   ; a *.MSG folder, or a JAM base path
//                                     ; (add MSG or JAM to say which)
//   Log      "/var/log/fido/list gate.log"
//   Module   /usr/lib/listgate/liblistgate.so   ; optional
//   ListGate Nodelist /var/lib/fido/NODEX.ndx    ; a line for the module
//
// Keywords are matched without regard to case; a value with blanks goes in
// double quotes. Relative paths are taken from the current directory, as the
// module takes the paths of its own lines.
#ifndef LISTGATE_MODULEHOST_HOST_CONFIG_H
#define LISTGATE_MODULEHOST_HOST_CONFIG_H

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "moduleapi/records.h"

namespace listgate::modulehost {

// A configuration line that is not the Host's, split into words, and where it
// stands. At run time the lines whose first word is the module's feature name
// go to FEATURECONFIG; any other is an unknown keyword.
struct FeatureLine {
  std::vector<std::string> words;
  std::string file;
  int line = 0;
};

// What the Netmail line names: a folder of *.MSG files, or a JAM base (the
// path of its files without the extension).
enum class NetmailKind { kMsg, kJam };

struct HostConfig {
  std::string file;                      // the path it was read from
  std::vector<NodeAddress> addresses;    // at least one; the first is the main one
  std::string netmail;                   // the folder, or the JAM base path
  NetmailKind netmailKind = NetmailKind::kMsg;
  std::string logFile;
  std::string modulePath;                // empty: the module installed with the program
  std::vector<FeatureLine> featureLines; // every line whose first word is not a Host keyword, in file order
};

// A bad line or a missing setting. what() is "file:line: reason", or
// "file: reason" when the fault belongs to no single line (a missing setting,
// a file that cannot be read).
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads and checks the whole file; throws ConfigError on the first fault.
// The kind of the Netmail area is the word after its path (MSG or JAM, in
// any case); without it, a folder is a *.MSG area and a path whose ".jhr"
// file exists is a JAM base. A word that the path contradicts, or a path that
// is both, is a fault; a path that is neither is left to the run, which
// reports it.
HostConfig ReadHostConfig(const std::string& path);

// The same for text already in hand; `name` stands for the file in messages.
HostConfig ParseHostConfig(std::string_view text, std::string name);

// Splits one line into words: blanks and tabs separate, double quotes keep
// blanks inside a word, ';' outside quotes ends the line. Throws
// std::invalid_argument("unterminated quote") for an open quote.
std::vector<std::string> SplitConfigWords(std::string_view line);

// An address of ours: "zone:net/node[.point]", every number 0-65535 and the
// zone not 0.
std::optional<NodeAddress> ParseOwnAddress(std::string_view text);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_HOST_CONFIG_H
