/*
 * Reads the host's configuration line by line into a HostConfig and throws ConfigError at the
 * first thing wrong. Each line is split into words, and the first word, in any case, picks the
 * setting; lines with other keywords are kept for the feature with their file and line number.
 * Whether the required settings are there is checked only after the last line. Reading also looks
 * at the disk, to tell a JAM base from a folder of messages.
 */
#include "modulehost/host_config.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fidonet/address.h"
#include "fidonet/ascii.h"

namespace listgate::modulehost {
namespace {

using fidonet::EqualsIgnoringCase;

// Good for one reading: Read moves the configuration out at the end, and the line counters are not
// reset.
class Reader {
 public:
  explicit Reader(std::string path) { config_.file = std::move(path); }

  HostConfig Read() {
    std::ifstream in(config_.file, std::ios::binary);
    if (!in) throw ConfigError(config_.file + ": cannot open: " + std::strerror(errno));
    return Read(in);
  }

  HostConfig Read(std::istream& in) {
    std::string text;
    while (std::getline(in, text)) {
      ++line_;
      // getline leaves the carriage return of a CRLF line, which would otherwise become part of
      // the last word.
      if (!text.empty() && text.back() == '\r') text.pop_back();
      ReadLine(text);
    }
    if (in.bad()) throw ConfigError(config_.file + ": cannot read: " + std::strerror(errno));
    // Module may be left out; these three may not. The messages carry no line number, as no single
    // line is at fault.
    if (config_.addresses.empty()) throw ConfigError(config_.file + ": no Address line");
    if (config_.netmail.empty()) throw ConfigError(config_.file + ": no Netmail line");
    if (config_.logFile.empty()) throw ConfigError(config_.file + ": no Log line");
    return std::move(config_);
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw ConfigError(config_.file + ":" + std::to_string(line_) + ": " + reason);
  }

  void ReadLine(std::string_view text) {
    std::vector<std::string> words;
    try {
      words = SplitConfigWords(text);
    } catch (const std::invalid_argument& error) {
      // SplitConfigWords knows neither file nor line, so its exception is turned into a
      // ConfigError that names both.
      Fail(error.what());
    }
    if (words.empty()) return;
    const std::string& keyword = words[0];
    if (EqualsIgnoringCase(keyword, "Address")) {
      NeedOneValue(words);
      const auto address = ParseOwnAddress(words[1]);
      if (!address) Fail("bad address \"" + words[1] + "\", expected zone:net/node[.point]");
      config_.addresses.push_back(*address);
    } else if (EqualsIgnoringCase(keyword, "Netmail")) {
      ReadNetmail(words);
    } else if (EqualsIgnoringCase(keyword, "Log")) {
      SetOnce(words, config_.logFile, logLine_);
    } else if (EqualsIgnoringCase(keyword, "Module")) {
      SetOnce(words, config_.modulePath, moduleLine_);
    } else {
      config_.featureLines.push_back(FeatureLine{std::move(words), config_.file, line_});
    }
  }

  void NeedOneValue(const std::vector<std::string>& words) const {
    // An empty value can only come from quotes, as in Log "", and counts as missing.
    if (words.size() < 2 || words[1].empty()) Fail(words[0] + " needs a value");
    if (words.size() > 2) Fail(words[0] + " takes one value; put a value with blanks in double quotes");
  }

  // Netmail <path> [MSG|JAM]: the word decides; without it, what is on the
  // disk does.
  void ReadNetmail(std::vector<std::string> words) {
    std::string kindWord;
    if (words.size() == 3) {
      kindWord = words[2];
      words.pop_back();
      if (!EqualsIgnoringCase(kindWord, "MSG") && !EqualsIgnoringCase(kindWord, "JAM")) {
        Fail("Netmail takes MSG or JAM after the path, not \"" + kindWord + "\"; put a path with blanks in double quotes");
      }
    }
    SetOnce(words, config_.netmail, netmailLine_);
    const std::string& path = config_.netmail;
    struct stat status {};
    const bool isFolder = ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    // A JAM base is known by its header file: for mail/net that is mail/net.jhr, which can stand
    // beside a folder mail/net.
    const bool isJam = ::stat((path + ".jhr").c_str(), &status) == 0;
    if (kindWord.empty()) {
      if (isFolder && isJam) Fail(path + " is a folder and a JAM base (" + path + ".jhr); add MSG or JAM");
      // A path with neither on the disk counts as a message folder here. With a kind word such a
      // path is accepted as that kind, and the word also settles the case where both are there.
      config_.netmailKind = isJam ? NetmailKind::kJam : NetmailKind::kMsg;
    } else if (EqualsIgnoringCase(kindWord, "JAM")) {
      if (isFolder && !isJam) Fail(path + " is a folder of *.MSG files, not a JAM base (no " + path + ".jhr)");
      config_.netmailKind = NetmailKind::kJam;
    } else {
      if (isJam && !isFolder) Fail(path + " is a JAM base (" + path + ".jhr), not a folder of *.MSG files");
      config_.netmailKind = NetmailKind::kMsg;
    }
  }

  void SetOnce(const std::vector<std::string>& words, std::string& setting, int& seenAt) const {
    // Lines count from 1, so 0 means not seen yet. Being given twice is reported before a missing
    // value.
    if (seenAt != 0) Fail(words[0] + " given twice (first at line " + std::to_string(seenAt) + ")");
    NeedOneValue(words);
    setting = words[1];
    seenAt = line_;
  }

  HostConfig config_;
  int line_ = 0;
  int netmailLine_ = 0;
  int logLine_ = 0;
  int moduleLine_ = 0;
};

}  // namespace

// Blanks separate words and a semicolon outside quotes ends the line. Quotes are dropped and only
// switch the meaning of blanks and semicolons: a"b; c"d is the one word ab; cd, and "" is an empty
// word. A blank or comment line gives no words.
std::vector<std::string> SplitConfigWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    if (c == ';') break;
    std::string word;
    bool quoted = false;
    // A word runs to the next blank outside quotes; quotes may open anywhere in it.
    while (i < line.size()) {
      const char d = line[i];
      if (d == '"') {
        quoted = !quoted;
      } else if (!quoted && (d == ' ' || d == '\t' || d == ';')) {
        // The semicolon is not consumed, so the outer loop finds it next and stops there, as in
        // JAM;note.
        break;
      } else {
        word.push_back(d);
      }
      ++i;
    }
    if (quoted) throw std::invalid_argument("unterminated quote");
    words.push_back(std::move(word));
  }
  return words;
}

std::optional<NodeAddress> ParseOwnAddress(std::string_view text) {
  const std::optional<fidonet::AddressParts> parts = fidonet::ReadAddressParts(text);
  // An own address must name its zone, and not zone 0: 2:250/3 can pass, 250/3 cannot. Anything
  // with an @ is refused too.
  if (!parts || !parts->hasZone || parts->address.zone == 0 || text.find('@') != std::string_view::npos) {
    return std::nullopt;
  }
  return parts->address;
}

HostConfig ReadHostConfig(const std::string& path) { return Reader(path).Read(); }

// `name` takes the place of the path in error messages and in the feature lines; no file of that
// name is opened.
HostConfig ParseHostConfig(std::string_view text, std::string name) {
  std::istringstream in{std::string(text)};
  return Reader(std::move(name)).Read(in);
}

}  // namespace listgate::modulehost
