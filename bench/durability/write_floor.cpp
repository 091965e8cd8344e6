// The floor of a real screen run's writing: the disk work the run must do for
// an area, and nothing else (no reading, no screening, no bookkeeping), as
// plain system calls. floor_bench.sh times it beside `listgate screen`.
//
//   write_floor plan msg|jam BEFORE AFTER   prints the plan: what a real run
//                                           changed, from a copy of the area
//                                           before it and one after it
//   write_floor run msg|jam AREA PLAN       does that work on a fresh copy
//
// BEFORE, AFTER and AREA are a *.MSG folder or a JAM base's path without
// extension. The plan's lines:
//   journal BYTES            the intents, every notice whole in them
//   record BYTES             the record of screened messages as the run leaves it
//   msg:  notice NAME BYTES  a new message file
//         rewrite NAME BYTES a message file replaced whole
//         mark NAME WORD     its attribute word set in place
//         delete NAME
//   jam:  text BYTES         appended to .jdt
//         headers BYTES      appended to .jhr (notices and replacement headers)
//         index SLOT         a .jdx record written (a notice, or a readdressed message)
//         mark OFFSET        a fixed header rewritten in place
//         retire OFFSET      an old header marked Deleted, once its replacement is indexed
//
// The syncs are the fewest the run's promises allow:
//   *.MSG: journal and new files written, one syncfs (the journal before any
//          change, the data before any name); names, marks, deletes and the
//          record, one syncfs (everything before the journal goes); the
//          journal removed and its folder synced.
//   JAM:   journal, texts and new headers written, fdatasync of each (the
//          journal before any change, the bytes before any index record
//          points at them); index records, marks, base header and record,
//          fdatasync of each; the old headers retired and synced; the journal
//          removed and its folder synced.
#include <fcntl.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kAttributeOffset = 186;
constexpr std::size_t kJamBaseHeader = 1024;
constexpr std::size_t kJamFixedHeader = 76;
constexpr std::size_t kJamIndexRecord = 8;
constexpr const char* kJournal = "listgate.journal";
constexpr const char* kRecord = "listgate.screened";
constexpr const char* kJamJournal = ".listgate.journal";
constexpr const char* kJamRecord = ".listgate.screened";

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

std::uintmax_t SizeOr0(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// --- Plans -------------------------------------------------------------------------

bool IsMessageName(const std::string& name) {
  return name.size() > 4 && (name.substr(name.size() - 4) == ".msg" || name.substr(name.size() - 4) == ".MSG");
}

std::map<std::string, std::string> Messages(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (IsMessageName(name)) files[name] = ReadAll(item.path());
  }
  return files;
}

// The journal holds every notice whole, and each change's few fields besides.
constexpr std::uintmax_t kIntentBytes = 64;

void PlanMsg(const fs::path& before, const fs::path& after) {
  const auto old = Messages(before), now = Messages(after);
  std::uintmax_t journal = 0;
  std::ostringstream lines;
  for (const auto& [name, bytes] : now) {
    const auto was = old.find(name);
    if (was == old.end()) {
      lines << "notice " << name << " " << bytes.size() << "\n";
      journal += bytes.size() + kIntentBytes;
      continue;
    }
    if (was->second == bytes) continue;
    std::string patched = was->second;
    if (patched.size() == bytes.size() && patched.size() > kAttributeOffset + 1) {
      patched[kAttributeOffset] = bytes[kAttributeOffset];
      patched[kAttributeOffset + 1] = bytes[kAttributeOffset + 1];
    }
    if (patched == bytes) {
      const unsigned word = static_cast<unsigned char>(bytes[kAttributeOffset]) |
                            static_cast<unsigned>(static_cast<unsigned char>(bytes[kAttributeOffset + 1])) << 8;
      lines << "mark " << name << " " << word << "\n";
    } else {
      lines << "rewrite " << name << " " << bytes.size() << "\n";
    }
    journal += kIntentBytes;
  }
  for (const auto& [name, bytes] : old) {
    if (now.count(name) == 0) {
      lines << "delete " << name << "\n";
      journal += kIntentBytes;
    }
  }
  std::printf("journal %ju\nrecord %ju\n%s", journal, SizeOr0(after / kRecord), lines.str().c_str());
}

void PlanJam(const std::string& before, const std::string& after) {
  const std::string oldJhr = ReadAll(before + ".jhr"), newJhr = ReadAll(after + ".jhr");
  const std::string oldJdx = ReadAll(before + ".jdx"), newJdx = ReadAll(after + ".jdx");
  const std::uintmax_t text = SizeOr0(after + ".jdt") - SizeOr0(before + ".jdt");
  std::ostringstream lines;
  std::uintmax_t journal = 0;
  // The headers that were there: changed in place (marked), or retired.
  for (std::size_t at = kJamBaseHeader; at + kJamFixedHeader <= oldJhr.size();) {
    const std::uint32_t subfieldLen = Le32(oldJhr, at + 8);
    if (oldJhr.compare(at, kJamFixedHeader, newJhr, at, kJamFixedHeader) != 0) {
      const bool retired = (Le32(newJhr, at + 52) & 0x80000000u) != 0 && Le32(newJhr, at + 64) == 0 &&
                           (Le32(oldJhr, at + 52) & 0x80000000u) == 0;
      // A message deleted by the run is marked Deleted too, but keeps its text.
      lines << (retired ? "retire " : "mark ") << at << "\n";
      journal += retired ? 0 : kIntentBytes;
    }
    at += kJamFixedHeader + subfieldLen;
  }
  // The index records written: new slots, and old slots pointed elsewhere.
  for (std::size_t at = 0; at + kJamIndexRecord <= newJdx.size(); at += kJamIndexRecord) {
    if (at + kJamIndexRecord > oldJdx.size() || oldJdx.compare(at, kJamIndexRecord, newJdx, at, kJamIndexRecord) != 0) {
      lines << "index " << at / kJamIndexRecord << "\n";
      journal += kIntentBytes;
    }
  }
  const std::uintmax_t headers = newJhr.size() - oldJhr.size();
  journal += text + headers;  // every notice whole, a little more than its stored header and text
  std::printf("journal %ju\nrecord %ju\ntext %ju\nheaders %ju\n%s", journal, SizeOr0(after + kJamRecord),
              text, headers, lines.str().c_str());
}

// --- Doing -------------------------------------------------------------------------

struct Plan {
  std::uintmax_t journal = 0, record = 0, text = 0, headers = 0;
  std::vector<std::pair<std::string, std::uintmax_t>> notices, rewrites;
  std::vector<std::pair<std::string, unsigned>> marks;
  std::vector<std::string> deletes;
  std::vector<std::uint64_t> index, jamMarks, retires;
};

Plan ReadPlan(const std::string& path, bool jam) {
  Plan plan;
  std::ifstream in(path);
  std::string word;
  while (in >> word) {
    std::string name;
    std::uintmax_t number = 0;
    if (word == "journal") {
      in >> plan.journal;
    } else if (word == "record") {
      in >> plan.record;
    } else if (word == "text") {
      in >> plan.text;
    } else if (word == "headers") {
      in >> plan.headers;
    } else if (word == "notice" || word == "rewrite") {
      in >> name >> number;
      (word == "notice" ? plan.notices : plan.rewrites).emplace_back(name, number);
    } else if (word == "mark" && !jam) {
      in >> name >> number;
      plan.marks.emplace_back(name, static_cast<unsigned>(number));
    } else if (word == "delete") {
      in >> name;
      plan.deletes.push_back(name);
    } else if (word == "mark" || word == "index" || word == "retire") {
      in >> number;
      (word == "mark" ? plan.jamMarks : word == "index" ? plan.index : plan.retires).push_back(number);
    } else {
      throw std::runtime_error("a plan line begins with " + word);
    }
  }
  return plan;
}

void WriteAll(int fd, const std::string& bytes, const std::string& what) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) Fail("write " + what);
    done += static_cast<std::size_t>(n);
  }
}

void PwriteAll(int fd, const std::string& bytes, std::uint64_t offset, const std::string& what) {
  if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)) != static_cast<ssize_t>(bytes.size())) {
    Fail("pwrite " + what);
  }
}

void NewFile(const std::string& path, std::uintmax_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) Fail("create " + path);
  WriteAll(fd, std::string(bytes, 'x'), path);
  if (::close(fd) != 0) Fail("close " + path);
}

void Sync(int fd, const std::string& what) {
  if (::fdatasync(fd) != 0) Fail("fdatasync " + what);
}

void SyncAll(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::syncfs(fd) != 0) Fail("syncfs " + folder);
  ::close(fd);
}

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) Fail("fsync " + folder);
  ::close(fd);
}

int CreateJournal(const std::string& path, std::uintmax_t bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) Fail("create " + path);
  WriteAll(fd, std::string(bytes, 'j'), path);
  return fd;
}

void RunMsg(const std::string& folder, const Plan& plan) {
  const std::string journalPath = folder + "/" + kJournal;
  const int journal = CreateJournal(journalPath, plan.journal);
  std::vector<std::string> temporary;
  int count = 0;
  for (const auto& list : {&plan.notices, &plan.rewrites}) {
    for (const auto& [name, bytes] : *list) {
      temporary.push_back(folder + "/.floor-" + std::to_string(++count) + ".tmp");
      NewFile(temporary.back(), bytes);
    }
  }
  SyncAll(folder);
  std::size_t next = 0;
  for (const auto& [name, bytes] : plan.notices) {
    const std::string to = folder + "/" + name;
    if (::renameat2(AT_FDCWD, temporary[next++].c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) Fail("rename " + to);
  }
  for (const auto& [name, bytes] : plan.rewrites) {
    const std::string to = folder + "/" + name;
    if (::rename(temporary[next++].c_str(), to.c_str()) != 0) Fail("rename " + to);
  }
  for (const auto& [name, word] : plan.marks) {
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) Fail("open " + path);
    const char bytes[2] = {static_cast<char>(word & 0xFF), static_cast<char>(word >> 8)};
    PwriteAll(fd, std::string(bytes, 2), kAttributeOffset, path);
    ::close(fd);
  }
  for (const std::string& name : plan.deletes) {
    if (::unlink((folder + "/" + name).c_str()) != 0) Fail("unlink " + name);
  }
  NewFile(folder + "/" + kRecord, plan.record);
  SyncAll(folder);
  ::close(journal);
  if (::unlink(journalPath.c_str()) != 0) Fail("unlink " + journalPath);
  SyncFolder(folder);
}

int OpenRw(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Fail("open " + path);
  return fd;
}

std::uint64_t SizeOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) Fail("fstat");
  return static_cast<std::uint64_t>(status.st_size);
}

void RunJam(const std::string& base, const Plan& plan) {
  const std::string folder = fs::path(base).parent_path().string();
  const std::string journalPath = base + kJamJournal;
  const int jhr = OpenRw(base + ".jhr"), jdt = OpenRw(base + ".jdt"), jdx = OpenRw(base + ".jdx");
  const int journal = CreateJournal(journalPath, plan.journal);
  // Texts and new headers appended, each in one write.
  PwriteAll(jdt, std::string(plan.text, 't'), SizeOf(jdt), ".jdt");
  PwriteAll(jhr, std::string(plan.headers, 'h'), SizeOf(jhr), ".jhr");
  Sync(journal, journalPath);
  SyncFolder(folder);
  Sync(jdt, ".jdt");
  Sync(jhr, ".jhr");
  // Index records, marks, the base header, the record.
  const std::string record(kJamIndexRecord, 'i');
  for (const std::uint64_t slot : plan.index) PwriteAll(jdx, record, slot * kJamIndexRecord, ".jdx");
  const std::string fixed(kJamFixedHeader, 'm');
  for (const std::uint64_t at : plan.jamMarks) PwriteAll(jhr, fixed, at, ".jhr");
  PwriteAll(jhr, std::string(32, 'b'), 0, ".jhr");
  const int screened = ::open((base + kJamRecord).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (screened < 0) Fail("create the record");
  WriteAll(screened, std::string(plan.record, 'r'), "the record");
  Sync(jdx, ".jdx");
  Sync(jhr, ".jhr");
  Sync(screened, "the record");
  // The old headers retired once the index no longer points at them.
  for (const std::uint64_t at : plan.retires) PwriteAll(jhr, fixed, at, ".jhr");
  if (!plan.retires.empty()) Sync(jhr, ".jhr");
  ::close(journal);
  if (::unlink(journalPath.c_str()) != 0) Fail("unlink " + journalPath);
  SyncFolder(folder);
  for (const int fd : {jhr, jdt, jdx, screened}) ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[1], "plan") != 0 && std::strcmp(argv[1], "run") != 0) ||
      (std::strcmp(argv[2], "msg") != 0 && std::strcmp(argv[2], "jam") != 0)) {
    std::fprintf(stderr, "usage: write_floor plan msg|jam BEFORE AFTER\n       write_floor run msg|jam AREA PLAN\n");
    return 2;
  }
  const bool jam = std::strcmp(argv[2], "jam") == 0;
  try {
    if (std::strcmp(argv[1], "plan") == 0) {
      jam ? PlanJam(argv[3], argv[4]) : PlanMsg(argv[3], argv[4]);
    } else {
      const Plan plan = ReadPlan(argv[4], jam);
      jam ? RunJam(argv[3], plan) : RunMsg(argv[3], plan);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "write_floor: %s\n", error.what());
    return 1;
  }
  return 0;
}
