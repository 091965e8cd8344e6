#include "modulehost/screened_record.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string_view>

#include "fidonet/numbers.h"
#include "files/atomic_file.h"
#include "files/file_system.h"

namespace listgate::modulehost {
namespace {

constexpr std::string_view kFirstLine = "ListGate screened 1";

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string EntryLine(const std::string& name, std::uint64_t fingerprint) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, fingerprint);
  return name + " " + hex + "\n";
}

std::string SerialLine(std::uint32_t serial) {
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08" PRIx32, serial);
  return std::string("serial ") + hex + "\n";
}

template <typename Number>
bool ParseHex(std::string_view text, Number& value) {
  const std::optional<std::uint64_t> parsed = fidonet::ParseHex(text, std::numeric_limits<Number>::max());
  if (parsed) value = static_cast<Number>(*parsed);
  return parsed.has_value();
}

}  // namespace

ScreenedRecord::ScreenedRecord(std::string path, files::FileSystem& files) : path_(std::move(path)), files_(files) {}

int ScreenedRecord::Load(int& badLines) {
  badLines = 0;
  std::string text;
  if (const int error = files::ReadRegularFile(path_, text); error != 0) {
    return error == ENOENT ? 0 : error;  // only a record that is not there is an empty one
  }
  badLines = Take(text);
  return 0;
}

int ScreenedRecord::Take(std::string_view text) {
  int badLines = 0;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line == kFirstLine) continue;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) {
      ++badLines;
      continue;
    }
    const std::string word = line.substr(0, blank);
    const std::string_view value = std::string_view(line).substr(blank + 1);
    if (word == "serial") {
      std::uint32_t serial = 0;
      if (ParseHex(value, serial)) {
        if (serial > lastSerial_) lastSerial_ = serial;
      } else {
        ++badLines;
      }
      continue;
    }
    std::uint64_t fingerprint = 0;
    if (ParseHex(value, fingerprint)) {
      screened_[fingerprint] = word;  // a later line says where it was seen last
    } else {
      ++badLines;
    }
  }
  return badLines;
}

std::string ScreenedRecord::Text(const std::function<bool(std::uint64_t)>& keep) const {
  std::string text = std::string(kFirstLine) + "\n" + SerialLine(lastSerial_);
  for (const auto& [fingerprint, name] : screened_) {
    if (keep(fingerprint)) text += EntryLine(name, fingerprint);
  }
  return text;
}

int ScreenedRecord::Remember(const std::string& name, std::uint64_t fingerprint, bool now) {
  screened_[fingerprint] = name;
  waiting_ += EntryLine(name, fingerprint);
  if (!now && waiting_.size() < 64 * 1024) return 0;
  const int error = files_.Append(path_, Bytes(waiting_));
  waiting_.clear();  // on failure the lines are still kept in memory, for Compact
  return error;
}

std::uint32_t ScreenedRecord::TakeSerial(std::time_t now) {
  const auto clock = static_cast<std::uint32_t>(now);
  lastSerial_ = clock > lastSerial_ ? clock : lastSerial_ + 1;
  return lastSerial_;
}

int ScreenedRecord::NoteSerial() {
  const int error = files_.Append(path_, Bytes(waiting_ + SerialLine(lastSerial_)));
  if (error == 0) waiting_.clear();
  return error;
}

int ScreenedRecord::Flush() {
  if (!waiting_.empty()) {
    if (const int error = files_.Append(path_, Bytes(waiting_)); error != 0) return error;
    waiting_.clear();
  }
  return files_.SyncFile(path_);
}

int ScreenedRecord::Compact(const std::function<bool(std::uint64_t)>& keep, bool syncFolder) {
  const std::string text = Text(keep);
  if (const int error = files::WriteFileAtomically(files_, path_, Bytes(text), 0644, syncFolder); error != 0) {
    return error;
  }
  waiting_.clear();
  return 0;
}

}  // namespace listgate::modulehost
