/*
 * Reads a Host configuration line by line into a HostConfig and throws ConfigError at the first
 * fault, so a caller gets a whole configuration or none. Each line is split into words; the first
 * word picks one of four settings kept here, and a line with another keyword is stored with its
 * file and line number as a feature line. Address may repeat and keeps its order. The required
 * settings can be checked only after the last line has been read.
 */
#include "listgate/host_config.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

namespace listgate::command {
namespace {

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::uint16_t> ParseNumber(std::string_view text) {
  unsigned value = 0;
  // Five digits reach 99999 at most, so value cannot overflow. An empty part, as the net in
  // "2:/5", is refused.
  if (text.empty() || text.size() > 5) return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit: "12a" yields 12 but leaves end short
  // of the text and is refused. "65536" parses whole and fails the range test.
  if (error != std::errc{} || end != text.data() + text.size() || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

class Reader {
 public:
  explicit Reader(std::string path) { config_.file = std::move(path); }

  HostConfig Read() {
    std::ifstream in(config_.file, std::ios::binary);
    if (!in) throw ConfigError(config_.file + ": cannot open: " + std::strerror(errno));
    std::string text;
    while (std::getline(in, text)) {
      ++line_;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      ReadLine(text);
    }
    if (in.bad()) throw ConfigError(config_.file + ": cannot read: " + std::strerror(errno));
    if (config_.addresses.empty()) throw ConfigError(config_.file + ": no Address line");
    if (config_.netmailDirectory.empty()) throw ConfigError(config_.file + ": no Netmail line");
    if (config_.logFile.empty()) throw ConfigError(config_.file + ": no Log line");
    // The move leaves config_ spent, so a Reader serves for one Read().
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
      Fail(error.what());
    }
    if (words.empty()) return;
    const std::string& keyword = words[0];
    if (SameKeyword(keyword, "Address")) {
      NeedOneValue(words);
      const auto address = ParseAddress(words[1]);
      if (!address) Fail("bad address \"" + words[1] + "\", expected zone:net/node[.point]");
      config_.addresses.push_back(*address);
    } else if (SameKeyword(keyword, "Netmail")) {
      SetOnce(words, config_.netmailDirectory, netmailLine_);
    } else if (SameKeyword(keyword, "Log")) {
      SetOnce(words, config_.logFile, logLine_);
    } else if (SameKeyword(keyword, "Module")) {
      SetOnce(words, config_.modulePath, moduleLine_);
    } else {
      // keyword refers into words, so it must not be used after this move.
      config_.featureLines.push_back(FeatureLine{std::move(words), config_.file, line_});
    }
  }

  void NeedOneValue(const std::vector<std::string>& words) const {
    if (words.size() < 2 || words[1].empty()) Fail(words[0] + " needs a value");
    if (words.size() > 2) Fail(words[0] + " takes one value; put a value with blanks in double quotes");
  }

  // Lines count from 1, so a seenAt of 0 means the setting has not been given yet. The line is
  // recorded once the value has passed, and a second use of the keyword names it.
  void SetOnce(const std::vector<std::string>& words, std::string& setting, int& seenAt) const {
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

bool SameKeyword(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Log "my log".txt ; x gives two words, Log and my log.txt: quotes join text and are dropped, and
// a ';' outside them ends the line. An empty pair of quotes still gives a word, an empty one.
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

// "2:240/100.5" gives zone 2, net 240, node 100 and point 5. Zone 0 is refused, while net, node
// and point may be 0.
std::optional<NodeAddress> ParseAddress(std::string_view text) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
  std::size_t dot = text.find('.', slash);
  const auto zone = ParseNumber(text.substr(0, colon));
  const auto net = ParseNumber(text.substr(colon + 1, slash - colon - 1));
  const auto node = ParseNumber(text.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos
                                                                                        : dot - slash - 1));
  // Without a dot the point stays 0; with one a number must follow, so "2:240/100." is refused.
  std::optional<std::uint16_t> point = std::uint16_t{0};
  if (dot != std::string_view::npos) point = ParseNumber(text.substr(dot + 1));
  if (!zone || !net || !node || !point || *zone == 0) return std::nullopt;
  return NodeAddress{*zone, *net, *node, *point};
}

HostConfig ReadHostConfig(const std::string& path) { return Reader(path).Read(); }

}  // namespace listgate::command
