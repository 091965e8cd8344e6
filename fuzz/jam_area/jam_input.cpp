/*
 * Splits one fuzz input into a JAM base held in memory and a journal on disk, and checks that
 * decoded headers encode back. TheJamScratch comes first: it makes real, empty files for their
 * inode numbers and registers each with the memory ops beside the string that holds its bytes.
 * LoadInput then refills those same strings for each input, so the registration is done once.
 * CheckHeadersEncodeBack works on the strings alone.
 */
#include "jam_input.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "jam/jam_area.h"
#include "jam/jam_files.h"
#include "jam/jam_layout.h"
#include "jam/jam_records.h"

namespace listgate::fuzzing {
namespace {

using namespace listgate::jam;

// Creates or truncates the file, so empty `bytes` still leave an empty file. The loop carries on
// after a short write; a failed call ends the process.
void WriteFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Require(fd >= 0);
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    Require(wrote > 0);
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  Require(::close(fd) == 0);
}

ino_t MakeEmpty(const std::string& path) {
  WriteFile(path, {});
  struct stat status {};
  Require(::stat(path.c_str(), &status) == 0);
  return status.st_ino;
}

// An empty $TMPDIR counts as unset.
std::filesystem::path ScratchParent() {
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  if (std::filesystem::is_directory("/dev/shm")) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// Removes the folders "<prefix><pid>" of processes that are gone.
void RemoveLeftOvers(const std::filesystem::path& parent, const std::string& prefix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    const std::string digits = name.substr(prefix.size());
    // With at most nine digits the largest number is 999999999, which fits both stol and a 32-bit
    // pid_t.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    // Signal 0 sends nothing and only asks whether the process exists. EPERM means that it does,
    // so ESRCH alone lets the folder go.
    if (::kill(static_cast<pid_t>(std::stol(digits)), 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// Takes the next little-endian u32 length of the header.
std::uint32_t TakeLength(std::string_view& input) {
  // Bytes missing at the end count as 0: an input of just 05 01 gives 5 + 256 = 261.
  std::uint32_t length = 0;
  for (int i = 0; i < 4 && !input.empty(); ++i) {
    length |= static_cast<std::uint32_t>(static_cast<unsigned char>(input.front())) << (8 * i);
    input.remove_prefix(1);
  }
  return length;
}

// Takes `length` bytes (or what is left).
std::string_view TakeBytes(std::string_view& input, std::uint32_t length) {
  const std::string_view part = input.substr(0, length);
  // Drops part.size() and not `length`: substr cuts a length that is too long, but remove_prefix
  // past the end is undefined.
  input.remove_prefix(part.size());
  return part;
}

std::span<const std::uint8_t> Bytes(const std::string& file) {
  return {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()};
}

JamScratch* made = nullptr;  // once per process

}  // namespace

void Require(bool condition) {
  if (!condition) std::abort();
}

JamScratch& TheJamScratch(std::string_view target) {
  // Later calls get the first folder back, whatever `target` they name.
  if (made != nullptr) return *made;
  made = new JamScratch;
  const std::filesystem::path parent = ScratchParent();
  const std::string prefix = std::string(target) + "_fuzz.";
  RemoveLeftOvers(parent, prefix);
  made->folder = (parent / (prefix + std::to_string(::getpid()))).string();
  std::error_code stale;
  std::filesystem::remove_all(made->folder, stale);  // a process of the same number long ago
  Require(std::filesystem::create_directory(made->folder));
  made->base = made->folder + "/netmail";
  made->ops.Serve(MakeEmpty(HeaderFileName(made->base)), made->files.jhr);
  made->ops.Serve(MakeEmpty(TextFileName(made->base)), made->files.jdt);
  made->ops.Serve(MakeEmpty(IndexFileName(made->base)), made->files.jdx);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(made->folder, ignored);
  });
  return *made;
}

void LoadInput(JamScratch& scratch, const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::uint32_t lengths[4];
  // All four lengths stand before the first file's bytes, so they are taken before any TakeBytes.
  for (std::uint32_t& length : lengths) length = TakeLength(input);
  BaseFiles& files = scratch.files;
  files.jhr = TakeBytes(input, lengths[0]);
  files.jdt = TakeBytes(input, lengths[1]);
  files.jdx = TakeBytes(input, lengths[2]);
  files.jlr = TakeBytes(input, lengths[3]);  // never read by a run; kept so seeds hold whole bases
  scratch.ops.ForgetDescriptors();
  WriteFile(scratch.base + kJournalSuffix, input);
  ::unlink((scratch.base + kScreenedRecordSuffix).c_str());
}

void CheckHeadersEncodeBack(const BaseFiles& files) {
  const std::span<const std::uint8_t> jhr = Bytes(files.jhr);
  const std::span<const std::uint8_t> jdx = Bytes(files.jdx);
  // A cut record at the end of the .jdx is passed over.
  for (std::size_t slot = 0; slot + kIndexRecordSize <= jdx.size(); slot += kIndexRecordSize) {
    const IndexRecord record = DecodeIndexRecord(jdx.subspan(slot).first<kIndexRecordSize>());
    // The upper bound also keeps the subspan below inside the .jhr.
    if (!record.hasHeader() || record.hdrOffset < kBaseHeaderSize || record.hdrOffset >= jhr.size()) continue;
    const std::span<const std::uint8_t> at = jhr.subspan(record.hdrOffset);
    HeaderRecord header;
    std::string reason;
    if (!DecodeHeaderRecord(at, header, reason)) continue;
    const std::vector<std::uint8_t> encoded = EncodeHeaderRecord(header);
    // The size is checked first so that memcmp stays inside the bytes read.
    Require(encoded.size() <= at.size());
    Require(std::memcmp(encoded.data(), at.data(), encoded.size()) == 0);
  }
}

}  // namespace listgate::fuzzing
