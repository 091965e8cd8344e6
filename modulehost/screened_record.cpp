#include "modulehost/screened_record.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <string_view>

#include "fidonet/numbers.h"
#include "files/file_system.h"

namespace listgate::modulehost {
namespace {

constexpr std::string_view kFirstLine = "ListGate screened 1";

// Written for every message of the area at least once a run: built in place,
// without a format string.
void PutEntryLine(std::string& out, const std::string& name, std::uint64_t fingerprint) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::size_t start = out.size();
  out.append(name);
  out.append(17, ' ');
  for (std::size_t i = out.size(); i > start + name.size() + 1; --i, fingerprint >>= 4) {
    out[i - 1] = kDigits[fingerprint & 0xF];
  }
}

std::string EntryLine(const std::string& name, std::uint64_t fingerprint) {
  std::string line;
  line.reserve(name.size() + 17);
  PutEntryLine(line, name, fingerprint);
  return line;
}

std::string SerialLine(std::uint32_t serial) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08" PRIx32, serial);
  return std::string("serial ") + hex;
}

template <typename Number>
bool ParseHex(std::string_view text, Number& value) {
  const std::optional<std::uint64_t> parsed = fidonet::ParseHex(text, std::numeric_limits<Number>::max());
  if (parsed) value = static_cast<Number>(*parsed);
  return parsed.has_value();
}

}  // namespace

ScreenedRecord::ScreenedRecord(std::string path, files::FileSystem& files) : path_(path), log_(std::move(path), files) {}

int ScreenedRecord::Load(int& badLines) {
  badLines = 0;
  std::vector<std::string> entries;
  std::string bytes;
  if (const int error = log_.Read(entries, &bytes); error != 0) return error;
  if (entries.empty() && bytes.compare(0, kFirstLine.size(), kFirstLine) == 0) {
    plainText_ = true;
    // A line a killed run left without its newline was never whole.
    const std::size_t end = bytes.rfind('\n');
    badLines = Take(std::string_view(bytes).substr(0, end == std::string::npos ? 0 : end + 1));
    return 0;
  }
  badLines = TakeEntries(entries);
  return 0;
}

bool ScreenedRecord::TakeLine(std::string_view line) {
  if (line.empty() || line == kFirstLine) return true;
  const std::size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view word = line.substr(0, blank);
  const std::string_view value = line.substr(blank + 1);
  if (word == "serial") {
    std::uint32_t serial = 0;
    if (!ParseHex(value, serial)) return false;
    if (serial > lastSerial_) lastSerial_ = serial;
    return true;
  }
  std::uint64_t fingerprint = 0;
  if (!ParseHex(value, fingerprint)) return false;
  screened_[fingerprint] = std::string(word);  // a later line says where it was seen last
  return true;
}

int ScreenedRecord::Take(std::string_view text) {
  int badLines = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (!TakeLine(text.substr(0, end))) ++badLines;
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  return badLines;
}

int ScreenedRecord::TakeEntries(const std::vector<std::string>& entries) {
  int badLines = 0;
  for (const std::string& entry : entries) {
    // A line holds no newline: an entry with one is no line of ours.
    if (entry.find('\n') != std::string::npos || !TakeLine(entry)) ++badLines;
  }
  return badLines;
}

std::vector<std::string> ScreenedRecord::Lines(const std::function<bool(std::uint64_t)>& keep) const {
  std::vector<std::string> lines{std::string(kFirstLine), SerialLine(lastSerial_)};
  for (const auto* entry : Sorted()) {
    if (keep(entry->first)) lines.push_back(EntryLine(entry->second, entry->first));
  }
  return lines;
}

std::vector<const std::pair<const std::uint64_t, std::string>*> ScreenedRecord::Sorted() const {
  std::vector<const std::pair<const std::uint64_t, std::string>*> sorted;
  sorted.reserve(screened_.size());
  for (const auto& entry : screened_) sorted.push_back(&entry);
  std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return sorted;
}

int ScreenedRecord::AppendWaiting(std::vector<std::string> lines) {
  if (waiting_.empty() && lines.empty()) return log_.failure();
  if (plainText_) {
    // Appended to a file of the older form, the entries would never be read.
    const auto all = [](std::uint64_t) { return true; };
    if (const int error = log_.Replace(Lines(all)); error != 0) return error;
    plainText_ = false;
    waiting_.clear();
    return 0;
  }
  std::vector<std::string> all;
  all.reserve(waiting_.size() + lines.size());
  for (const std::uint64_t fingerprint : waiting_) all.push_back(EntryLine(screened_.at(fingerprint), fingerprint));
  for (std::string& line : lines) all.push_back(std::move(line));
  // On failure the entries stay waiting (and in memory, for Compact), and
  // the log fails every later append and sync.
  if (const int error = log_.Append(all); error != 0) return error;
  waiting_.clear();
  return 0;
}

int ScreenedRecord::Remember(const std::string& name, std::uint64_t fingerprint, bool now) {
  screened_[fingerprint] = name;
  waiting_.push_back(fingerprint);
  if (!now) return 0;
  return AppendWaiting({});
}

std::uint32_t ScreenedRecord::TakeSerial(std::time_t now) {
  const auto clock = static_cast<std::uint32_t>(now);
  lastSerial_ = clock > lastSerial_ ? clock : lastSerial_ + 1;
  return lastSerial_;
}

int ScreenedRecord::NoteSerial() { return AppendWaiting({SerialLine(lastSerial_)}); }

int ScreenedRecord::Flush() {
  if (const int error = AppendWaiting({}); error != 0) return error;
  return log_.Sync();
}

int ScreenedRecord::Compact(const std::function<bool(std::uint64_t)>& keep) {
  // The same entries as Lines(keep), each line made in its place: a line for
  // every message of the area is a string for every one otherwise.
  const std::string serial = SerialLine(lastSerial_);
  std::size_t bytes = kFirstLine.size() + serial.size();
  for (const auto& [fingerprint, name] : screened_) bytes += name.size() + 17;
  files::AppendLog::Entries entries(screened_.size() + 2, bytes);
  entries.Open() += kFirstLine;
  entries.Open() += serial;
  for (const auto* entry : Sorted()) {
    if (keep(entry->first)) PutEntryLine(entries.Open(), entry->second, entry->first);
  }
  if (const int error = log_.Replace(std::move(entries)); error != 0) return error;
  plainText_ = false;
  waiting_.clear();
  return 0;
}

}  // namespace listgate::modulehost
