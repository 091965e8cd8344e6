/*
 * Reads the settings file line by line, splits each line into words and picks the setting by the
 * first word and the number of words. Lists and inbound folders add up over lines and calls, while
 * a later Output or Zone replaces an earlier one. Reading stops at the first bad line, and what
 * earlier lines set stays in the config even though the call returns false.
 */
#include "update/update_config.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "fidonet/ascii.h"
#include "fidonet/numbers.h"

namespace listgate::update {
namespace {

// Words of a line: blanks between them, a quoted word may hold blanks, ';'
// outside quotes starts a comment. Nothing when a quote is not closed.
std::optional<std::vector<std::string>> WordsOf(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
    } else if (c == ';') {
      break;
    } else if (c == '"') {
      // The word ends at the closing quote, with no escapes; "" gives an empty word that still
      // counts.
      const std::size_t end = line.find('"', at + 1);
      if (end == std::string::npos) return std::nullopt;
      words.push_back(line.substr(at + 1, end - at - 1));
      at = end + 1;
    } else {
      // Only a blank ends an unquoted word, so a ';' or a quote in its middle stays part of it:
      // a;b is one word.
      std::size_t end = at;
      while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
      words.push_back(line.substr(at, end - at));
      at = end;
    }
  }
  return words;
}

}  // namespace

// Splits at the last folder separator: "/spool/NODELIST" gives "/spool" and "NODELIST", while a
// bare "NODELIST" gets the folder ".".
ListFamily FamilyOf(const std::string& folderAndName, const std::string& diffName) {
  const std::filesystem::path path(folderAndName);
  return ListFamily{path.has_parent_path() ? path.parent_path().string() : std::string("."), path.filename().string(),
                    diffName};
}

bool ReadUpdateConfig(const std::string& path, UpdateConfig& config, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = path + ": cannot read";
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    const std::string where = path + ":" + std::to_string(number) + ": ";
    const std::optional<std::vector<std::string>> words = WordsOf(line);
    if (!words) {
      error = where + "a quote is not closed";
      return false;
    }
    // Blank and comment-only lines have no words; they must be skipped before front() is called.
    if (words->empty()) continue;
    const std::string& keyword = words->front();
    const std::size_t count = words->size();
    const auto is = [&](const char* name) { return fidonet::EqualsIgnoringCase(keyword, name); };
    // The count includes the keyword, so a known keyword with too few or too many words ends in
    // the same error as an unknown one.
    if ((is("Nodelist") || is("Pointlist")) && count == 3) {
      (is("Nodelist") ? config.nodelists : config.pointlists).push_back(FamilyOf((*words)[1], (*words)[2]));
    } else if (is("Inbound") && count == 2) {
      config.arrivals.push_back((*words)[1]);
    } else if (is("Output") && count == 2) {
      config.outputDir = (*words)[1];
    } else if (is("Zone") && count == 2) {
      const std::optional<std::uint16_t> zone = fidonet::ParseDecimal16((*words)[1]);
      // Zero is refused as well as anything that does not parse, so a Zone line never stores 0,
      // the field's initial value.
      if (!zone || *zone == 0) {
        error = where + "Zone takes a number from 1 to 65535";
        return false;
      }
      config.defaultZone = *zone;
    } else {
      error = where + "expected Nodelist FOLDER/NAME DIFFNAME, Pointlist FOLDER/NAME DIFFNAME, Inbound FOLDER, "
                      "Output FOLDER or Zone NUMBER";
      return false;
    }
  }
  return true;
}

}  // namespace listgate::update
