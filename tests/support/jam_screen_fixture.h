// A JAM netmail area on disk for screen runs: the nodelist index of the
// tests, a JAM base whose messages are appended as a mail editor or a tosser
// stores them, and the Host configuration that names them.
#ifndef LISTGATE_TESTS_SUPPORT_JAM_SCREEN_FIXTURE_H
#define LISTGATE_TESTS_SUPPORT_JAM_SCREEN_FIXTURE_H

#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fidonet/address.h"
#include "jam/jam_address.h"
#include "jam/jam_area.h"
#include "jam/jam_layout.h"
#include "jam/message_base.h"
#include "moduleapi/feature_module.h"
#include "modulehost/host_config.h"
#include "modulehost/log_file.h"
#include "modulehost/screen_run.h"
#include "nodelist/index_writer.h"
#include "tests/support/screen_fixture.h"
#include "tests/support/temp_dir.h"

namespace listgate::testing {

// The stamp every test message was written at: 2026-12-14 10:00:00 wall clock.
inline constexpr std::uint32_t kJamWritten = 1797242400;

// A netmail as a tosser or a mail editor stores it in JAM: both addresses with
// their points, the names, "About <to>", a MSGID, Local/TypeNet and `attribute`.
inline jam::NewMessage JamNetmail(const std::string& from, NodeAddress orig, const std::string& to, NodeAddress dest,
                                  std::uint32_t attribute, const std::string& body, std::uint32_t serial = 0x10) {
  char id[16];
  std::snprintf(id, sizeof id, "%08x", serial);
  jam::NewMessage message;
  message.header.fixed.attribute = attribute | jam::kAttrTypeNet;
  message.header.fixed.dateWritten = kJamWritten;
  message.header.fixed.dateProcessed = kJamWritten + 60;
  message.header.subfields = {
      {jam::kSubfieldOAddress, 0, jam::FormatJamAddress(orig)},
      {jam::kSubfieldDAddress, 0, jam::FormatJamAddress(dest)},
      {jam::kSubfieldSenderName, 0, from},
      {jam::kSubfieldReceiverName, 0, to},
      {jam::kSubfieldSubject, 0, "About " + to},
      {jam::kSubfieldMsgId, 0, fidonet::AddressText(orig) + " " + id},
  };
  message.text = body;
  return message;
}

// A message of the base as it stands, for comparing whole bases.
struct JamStored {
  jam::HeaderRecord header;
  std::string text;
  friend bool operator==(const JamStored&, const JamStored&) = default;
};

class JamScreenFixture {
 public:
  JamScreenFixture() {
    WriteBytes(dir_ / "NODEX.ndx", nodelist::BuildIndexFile(TestNodelist()));
    std::unique_ptr<jam::MessageBase> made;
    Check(jam::MessageBase::Create(base(), 1765000000, made));
  }
  std::string base() const { return dir_ / "netmail"; }
  std::string path(const std::string& name) const { return dir_ / name; }
  const TempDir& dir() const { return dir_; }

  // Appends messages as another tool would (under the lock, synced); answers
  // their numbers.
  std::vector<std::uint32_t> Put(std::vector<jam::NewMessage> messages) const {
    std::unique_ptr<jam::MessageBase> opened;
    Check(jam::MessageBase::Open(base(), jam::MessageBase::Access::kReadWrite, opened));
    Check(opened->Lock());
    std::vector<std::uint32_t> numbers;
    Check(opened->AppendMessages(std::move(messages), numbers));
    Check(opened->Sync());
    return numbers;
  }

  // One message for each outcome of the real module, numbered 1 to 5, as
  // ScreenFixture::PutOnePerOutcome has them (Direct stands for a JAM bit of
  // the message's own, which the word has no place for).
  void PutOnePerOutcome() const {
    using namespace jam;
    Put({JamNetmail("Anna", {2, 240, 5, 0}, "Bert", {2, 240, 9, 0}, kAttrLocal | kAttrPrivate, "Both listed\r", 2),
         JamNetmail("Carl", {2, 240, 5, 3}, "Dora", {2, 999, 4, 0}, kAttrDirect | kAttrLocal | kAttrCrash | kAttrPrivate,
                    "Dest unlisted\r", 3),
         JamNetmail("Emil", {2, 998, 1, 0}, "Bert", {2, 240, 9, 0}, kAttrLocal, "Orig unlisted\r", 4),
         JamNetmail("Fred", {2, 998, 1, 0}, "Gina", {2, 999, 4, 0}, kAttrLocal, "Both unlisted\r", 5),
         JamNetmail("Hans", {2, 240, 5, 0}, "Ida", {2, 250, 3, 9}, kAttrLocal | kAttrCrash, "Crash to a point\r", 6)});
  }

  modulehost::HostConfig Config(const std::vector<std::vector<std::string>>& featureLines) const {
    return TestHostConfig(path("listgate.cfg"), base(), modulehost::NetmailKind::kJam, path("listgate.log"),
                          featureLines);
  }

  modulehost::HostConfig RealConfig(const std::vector<std::string>& switches = {}) const {
    return Config(RealModuleLines(path("NODEX.ndx"), switches));
  }

  // A run over the base; the base's file operations go through `ops` (null:
  // the system's).
  modulehost::ScreenSummary Run(const modulehost::HostConfig& config, files::FileSystem& files, jam::FileOps* ops,
                                const std::string& modulePath = RealModulePath(), bool dryRun = false) const {
    FeatureModule module(modulePath);
    modulehost::LogFile log(config.logFile);
    jam::JamArea area(config.netmail, config.addresses.front().zone, files, ops,
                      [&log](char mark, const std::string& text) { log.Write(mark, text); });
    return modulehost::RunScreen(config, module, area, log, modulehost::ScreenOptions{dryRun});
  }

  modulehost::ScreenSummary Run(const modulehost::HostConfig& config, const std::string& modulePath = RealModulePath(),
                                bool dryRun = false) const {
    files::PosixFileSystem files;
    return Run(config, files, nullptr, modulePath, dryRun);
  }

  // Every message a reader sees: indexed, its header without the Deleted bit.
  std::map<std::uint32_t, JamStored> Messages() const {
    std::unique_ptr<jam::MessageBase> opened;
    Check(jam::MessageBase::Open(base(), jam::MessageBase::Access::kReadOnly, opened));
    std::vector<jam::IndexEntry> entries;
    Check(opened->ListMessages(entries));
    std::map<std::uint32_t, JamStored> messages;
    for (const jam::IndexEntry& entry : entries) {
      jam::Message message;
      Check(opened->ReadMessage(entry.number, message));
      if (!message.header.fixed.deleted()) messages[entry.number] = {message.header, message.text};
    }
    return messages;
  }

  jam::BaseHeader BaseHeader() const {
    std::unique_ptr<jam::MessageBase> opened;
    Check(jam::MessageBase::Open(base(), jam::MessageBase::Access::kReadOnly, opened));
    jam::BaseHeader header;
    Check(opened->ReadBaseHeader(header));
    return header;
  }

  // The bytes of every file of the area: the base's, the record, the journal,
  // temporary files (the nodelist and the log are not the area's).
  std::map<std::string, std::vector<std::uint8_t>> Files() const {
    auto files = DirectoryContents(dir_.path());
    std::erase_if(files, [](const auto& item) { return item.first == "NODEX.ndx" || item.first == "listgate.log"; });
    return files;
  }

  std::string Log() const {
    const auto bytes = ReadBytes(path("listgate.log"));
    return std::string(bytes.begin(), bytes.end());
  }

  static void Check(const jam::Status& status) {
    if (!status.ok()) throw std::runtime_error(status.reason());
  }

 private:
  TempDir dir_;
};

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_JAM_SCREEN_FIXTURE_H
