// An area on disk for screen runs: a nodelist index, a netmail directory with
// messages written byte by byte, and the Host configuration that names them.
#ifndef LISTGATE_TESTS_SUPPORT_SCREEN_FIXTURE_H
#define LISTGATE_TESTS_SUPPORT_SCREEN_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fidonet/address.h"
#include "moduleapi/feature_module.h"
#include "modulehost/dry_run_table.h"
#include "modulehost/host_config.h"
#include "modulehost/log_file.h"
#include "modulehost/screen_run.h"
#include "msgarea/msg_area.h"
#include "msgarea/netmail_area.h"
#include "nodelist/index_writer.h"
#include "tests/support/raw_message.h"
#include "tests/support/temp_dir.h"

namespace listgate::testing {

// The path comes from a macro; both Run overloads of ScreenFixture load this module unless a test
// names another.
inline std::string RealModulePath() { return LISTGATE_TEST_MODULE_PATH; }

// A netmail message as a tosser stores it: INTL, FMPT/TOPT, MSGID, the body.
inline RawMessage Netmail(const std::string& from, NodeAddress orig, const std::string& to, NodeAddress dest,
                          std::uint16_t attr, const std::string& body, std::uint32_t serial = 0x10) {
  RawMessage raw;
  raw.from = from;
  raw.to = to;
  raw.subject = "About " + to;
  raw.origNet = orig.net;
  raw.origNode = orig.node;
  raw.destNet = dest.net;
  raw.destNode = dest.node;
  // Stored from byte 176 on in this order, destination first in each pair: 2:240/5.3 writing to
  // 2:999/4 gives 2, 2, 0, 3.
  raw.words = {dest.zone, orig.zone, dest.point, orig.point};
  raw.attr = attr;
  // INTL takes both addresses with the point set to 0, destination first; the points travel in the
  // FMPT and TOPT lines, which are written only for a nonzero point.
  const NodeAddress destNode{dest.zone, dest.net, dest.node, 0}, origNode{orig.zone, orig.net, orig.node, 0};
  raw.text = "\x01INTL " + fidonet::AddressText(destNode) + " " + fidonet::AddressText(origNode) + "\r";
  if (orig.point != 0) raw.text += "\x01" "FMPT " + std::to_string(orig.point) + "\r";
  if (dest.point != 0) raw.text += "\x01TOPT " + std::to_string(dest.point) + "\r";
  char id[16];
  // Eight hex digits and the NUL fit the buffer; the default serial gives 00000010. Messages from
  // one address need different serials to get different MSGIDs.
  std::snprintf(id, sizeof id, "%08x", serial);
  raw.text += "\x01MSGID: " + fidonet::AddressText(orig) + " " + id + "\r" + body;
  return raw;
}

// The nodelist of the tests: 2:240/1 (us), 2:240/5, 2:240/9, 2:250/3 and its point 7.
inline std::vector<nodelist::IndexRecord> TestNodelist() {
  // Listed in key order with values counting up, as WriteIndex would number them. Only point 7 has
  // a point key, so 2:250/3.9 has a listed node but no record of its own.
  return {{{2, 240, 1, 0}, false, 0},
          {{2, 240, 5, 0}, false, 1},
          {{2, 240, 9, 0}, false, 2},
          {{2, 250, 3, 0}, false, 3},
          {{2, 250, 3, 7}, true, 4}};
}

// The Host configuration of a test area: our address 2:240/1, `netmail` of
// `kind`, the log beside the configuration, and `featureLines` from line 10.
inline modulehost::HostConfig TestHostConfig(const std::string& file, const std::string& netmail,
                                             modulehost::NetmailKind kind, const std::string& logFile,
                                             const std::vector<std::vector<std::string>>& featureLines) {
  modulehost::HostConfig config;
  config.file = file;
  // Run takes the area's zone from the first address, so the list must not be empty.
  config.addresses = {NodeAddress{2, 240, 1, 0}};
  config.netmail = netmail;
  config.netmailKind = kind;
  config.logFile = logFile;
  int line = 10;
  // Each line carries its file and number as if read from a configuration: with RealModuleLines
  // and the switch Kill, the Nodelist line is 10 and Kill is 11.
  for (const auto& words : featureLines) config.featureLines.push_back({words, config.file, line++});
  return config;
}

// The real module's lines: the index `nodelist`, and more (Kill, Quiet) if asked.
inline std::vector<std::vector<std::string>> RealModuleLines(const std::string& nodelist,
                                                             const std::vector<std::string>& switches) {
  std::vector<std::vector<std::string>> lines = {{"ListGate", "Nodelist", nodelist}};
  for (const std::string& word : switches) lines.push_back({"ListGate", word});
  return lines;
}

// A row of the dry-run table as a test expects it.
struct ExpectedRow {
  const char* message;
  const char* from;
  // Holds the expected verdict on the sender's address, not the address itself; dest does the same
  // for the recipient.
  const char* orig;
  const char* to;
  const char* dest;
  const char* outcome;
};

inline void ExpectRows(const std::vector<modulehost::DryRunRow>& rows, const std::vector<ExpectedRow>& expected) {
  // A fatal assertion returns from this function, so the loop never indexes past the shorter list.
  // The checks below are not fatal: each differing column is reported, with the row's message to
  // identify it.
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const modulehost::DryRunRow& row = rows[i];
    EXPECT_EQ(row.message, expected[i].message);
    EXPECT_EQ(row.from, expected[i].from) << row.message;
    EXPECT_EQ(row.origVerdict, expected[i].orig) << row.message;
    EXPECT_EQ(row.to, expected[i].to) << row.message;
    EXPECT_EQ(row.destVerdict, expected[i].dest) << row.message;
    EXPECT_EQ(row.outcome, expected[i].outcome) << row.message;
  }
}

// Keeps the index, the netmail directory and the log of one test under a single temporary
// directory. A test puts messages, builds a configuration, runs the screen and then compares
// Messages and Log with what it expects.
class ScreenFixture {
 public:
  ScreenFixture() {
    // Put writes into this directory, so it has to exist first. The index goes beside it, outside
    // what Messages lists.
    std::filesystem::create_directory(netmail());
    WriteBytes(dir_ / "NODEX.ndx", nodelist::BuildIndexFile(TestNodelist()));
  }
  std::string netmail() const { return dir_ / "netmail"; }
  std::string path(const std::string& name) const { return dir_ / name; }
  std::string message(const std::string& name) const { return netmail() + "/" + name; }

  void Put(const std::string& name, const RawMessage& raw) { WriteBytes(message(name), raw.Bytes()); }

  // One message for each outcome of the real module, numbered 2 to 6.
  void PutOnePerOutcome() {
    // Serials equal the file numbers, which keeps the MSGIDs apart. Numbering from 2 leaves 1.msg
    // free for a HighWaterRecord.
    Put("2.msg", Netmail("Anna", {2, 240, 5, 0}, "Bert", {2, 240, 9, 0}, ATTR_LOCAL | ATTR_PRIVATE, "Both listed\r", 2));
    Put("3.msg", Netmail("Carl", {2, 240, 5, 3}, "Dora", {2, 999, 4, 0},
                        ATTR_FILE_UPDATE_REQUEST | ATTR_LOCAL | ATTR_CRASH | ATTR_PRIVATE, "Dest unlisted\r", 3));
    Put("4.msg", Netmail("Emil", {2, 998, 1, 0}, "Bert", {2, 240, 9, 0}, ATTR_LOCAL, "Orig unlisted\r", 4));
    Put("5.msg", Netmail("Fred", {2, 998, 1, 0}, "Gina", {2, 999, 4, 0}, ATTR_LOCAL, "Both unlisted\r", 5));
    // The node 2:250/3 is in the test nodelist but its point 9 is not, unlike the 2:998 and 2:999
    // addresses above, whose nodes are missing too.
    Put("6.msg", Netmail("Hans", {2, 240, 5, 0}, "Ida", {2, 250, 3, 9}, ATTR_LOCAL | ATTR_CRASH, "Crash to a point\r", 6));
  }

  modulehost::HostConfig Config(const std::vector<std::vector<std::string>>& featureLines) const {
    // The configuration exists in memory only; listgate.cfg is a name for its lines to refer to,
    // and the fixture writes no such file.
    return TestHostConfig(path("listgate.cfg"), netmail(), modulehost::NetmailKind::kMsg, path("listgate.log"),
                          featureLines);
  }

  modulehost::HostConfig RealConfig(const std::vector<std::string>& switches = {}) const {
    return Config(RealModuleLines(path("NODEX.ndx"), switches));
  }

  // Loads the module and builds the log and the area afresh for each run, so what carries over
  // between runs is what lies on disk. The caller's file system must outlive the call.
  modulehost::ScreenSummary Run(const modulehost::HostConfig& config, files::FileSystem& files,
                             const std::string& modulePath = RealModulePath(), bool dryRun = false) {
    FeatureModule module(modulePath);
    modulehost::LogFile log(config.logFile);
    // The callback holds the log by reference, so the log is declared before the area and is
    // destroyed after it.
    msgarea::MsgArea area(config.netmail, config.addresses.front().zone, files,
                          [&log](char mark, const std::string& text) { log.Write(mark, text); });
    return modulehost::RunScreen(config, module, area, log, modulehost::ScreenOptions{dryRun});
  }

  modulehost::ScreenSummary Run(const modulehost::HostConfig& config, const std::string& modulePath = RealModulePath(),
                             bool dryRun = false) {
    files::PosixFileSystem files;
    return Run(config, files, modulePath, dryRun);
  }

  // The *.msg files of the area with their bytes.
  std::map<std::string, std::vector<std::uint8_t>> Messages() const {
    auto files = DirectoryContents(netmail());
    // Number 0 marks a name that is not a message file, so other files in the directory are
    // dropped. The map orders names as text: 10.msg comes before 2.msg.
    std::erase_if(files, [](const auto& item) { return msgarea::MessageNumberOf(item.first) == 0; });
    return files;
  }

  std::string Log() const {
    const auto bytes = ReadBytes(path("listgate.log"));
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  TempDir dir_;
};

// Turns a parse failure into an exception carrying the parser's reason, so a test that gets a
// message back knows the bytes were accepted.
inline msgarea::StoredMessage ParseBytes(const std::vector<std::uint8_t>& bytes) {
  msgarea::StoredMessage message;
  std::string reason;
  if (!msgarea::ParseStoredMessage(bytes, message, reason)) throw std::runtime_error(reason);
  return message;
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_SCREEN_FIXTURE_H
