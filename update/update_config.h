// The lists `listgate update` looks after, from a file in the FidoNet style
// (';' comments, keywords without regard to case, blanks between words,
// double quotes around a word with blanks):
//   Nodelist  /var/spool/ftn/nodelist/NODELIST  NODEDIFF
//   Pointlist /var/spool/ftn/nodelist/POINTS    PNTDIFF
//   Inbound   /var/spool/ftn/inbound
//   Output    /var/lib/ftn/nodelist
//   Zone      2
#ifndef LISTGATE_UPDATE_UPDATE_CONFIG_H
#define LISTGATE_UPDATE_UPDATE_CONFIG_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "update/list_update.h"

namespace listgate::update {

struct UpdateConfig {
  std::vector<ListFamily> nodelists;
  std::vector<ListFamily> pointlists;
  std::vector<std::string> arrivals;  // Inbound folders
  std::string outputDir;              // empty: the first nodelist's folder
  std::uint16_t defaultZone = 0;
};

// "FOLDER/NAME" and the diff's name as a family.
ListFamily FamilyOf(const std::string& folderAndName, const std::string& diffName);

// Adds the file's lines to `config`; false with `error` ("file:line: reason")
// when a line cannot be read or the file cannot be opened.
bool ReadUpdateConfig(const std::string& path, UpdateConfig& config, std::string& error);

}  // namespace listgate::update

#endif  // LISTGATE_UPDATE_UPDATE_CONFIG_H
