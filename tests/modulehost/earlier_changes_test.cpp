// Completing what a killed or failed run began, over both area kinds through
// the Host's one protocol (modulehost/journaled_area.h): one table of
// journals as a killed run leaves them, run against a *.MSG area and a JAM
// base alike. The kinds once carried their own copies of this work and
// drifted apart: a notice the journal could not read back let a JAM run
// delete its message without it, and a second unfinished change of a message
// already deleted failed every later JAM run while a *.MSG run finished it.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "files/intent_journal.h"
#include "jam/jam_area.h"
#include "jam/jam_netmail.h"
#include "modulehost/change_intent.h"
#include "msgarea/message_file.h"
#include "msgarea/msg_area.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/jam_screen_fixture.h"
#include "tests/support/screen_fixture.h"

namespace listgate::testing {
namespace {

constexpr const char* kNoticeMark = "NOTICE OF A KILLED RUN";

// The notice every case is about, as the module wrote it.
MessageHeader NoticeHeader() {
  MessageHeader header{};
  header.attr = ATTR_PRIVATE | ATTR_LOCAL;
  std::strcpy(header.from, "Sysop");
  std::strcpy(header.to, "Carl");
  std::strcpy(header.subject, "Returned: About Dora");
  header.orig = {2, 240, 1, 0};
  header.dest = {2, 240, 5, 0};
  return header;
}

// What the table needs of one kind of area.
class KindUnderTest {
 public:
  virtual ~KindUnderTest() = default;
  virtual const char* Kind() const = 0;
  // The message of every case: to an unlisted node, so that Kill deletes it.
  virtual void PutOriginal() = 0;
  virtual std::string OriginalName() const = 0;
  virtual std::uint64_t OriginalFingerprint() const = 0;
  virtual bool HasOriginal() const = 0;
  // As a tool that removed it meanwhile.
  virtual void RemoveOriginal() = 0;
  // A notice as this kind stores it, and so as its journal holds it.
  virtual std::string Notice(std::uint32_t serial) const = 0;
  // The notice in the area, as a killed run left it.
  virtual void Store(const std::string& notice) = 0;
  virtual std::string JournalPath() const = 0;
  virtual modulehost::ScreenSummary Run() = 0;
  virtual modulehost::ScreenSummary Run(FaultyFileSystem& files) = 0;
  // Whether a run's trace (FaultyFileSystem::Trace) makes the area durable,
  // the notice a killed run stored with it, before the message's delete
  // begins.
  virtual bool SyncedBeforeTheDelete(const std::vector<std::string>& trace) const = 0;
  // The messages that carry kNoticeMark.
  virtual std::size_t Notices() const = 0;
  virtual std::string Log() const = 0;
};

class MsgKind final : public KindUnderTest {
 public:
  const char* Kind() const override { return "*.MSG"; }
  void PutOriginal() override { area_.Put(OriginalName(), Original()); }
  std::string OriginalName() const override { return "3.msg"; }
  std::uint64_t OriginalFingerprint() const override { return msgarea::Fingerprint(ParseBytes(Original().Bytes())); }
  bool HasOriginal() const override { return area_.Messages().count(OriginalName()) != 0; }
  void RemoveOriginal() override { std::filesystem::remove(area_.message(OriginalName())); }
  std::string Notice(std::uint32_t serial) const override {
    const auto bytes = msgarea::SerializeStoredMessage(
        msgarea::ComposeNotice(NoticeHeader(), std::string(kNoticeMark) + "\r", serial, std::time(nullptr)));
    return std::string(bytes.begin(), bytes.end());
  }
  void Store(const std::string& notice) override {
    WriteBytes(area_.message(std::to_string(next_++) + ".msg"),
               std::vector<std::uint8_t>(notice.begin(), notice.end()));
  }
  std::string JournalPath() const override { return area_.message(msgarea::kJournalName); }
  modulehost::ScreenSummary Run() override { return area_.Run(area_.RealConfig({"Kill"})); }
  modulehost::ScreenSummary Run(FaultyFileSystem& files) override {
    return area_.Run(area_.RealConfig({"Kill"}), files);
  }
  // A sync of the folder's names or of the whole file system: the killed run
  // synced the notice's bytes before it linked them.
  bool SyncedBeforeTheDelete(const std::vector<std::string>& trace) const override {
    bool synced = false;
    for (const std::string& step : trace) {
      if (step.starts_with("sync-fs ") || step.starts_with("sync-dir ")) synced = true;
      if (step == "unlink " + area_.message(OriginalName())) return synced;
    }
    return false;
  }
  std::size_t Notices() const override {
    std::size_t count = 0;
    for (const auto& [name, bytes] : area_.Messages()) {
      count += std::string(bytes.begin(), bytes.end()).find(kNoticeMark) != std::string::npos ? 1u : 0u;
    }
    return count;
  }
  std::string Log() const override { return area_.Log(); }

 private:
  static RawMessage Original() {
    return Netmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, ATTR_LOCAL, "Bounce\r", 3);
  }
  ScreenFixture area_;
  int next_ = 20;
};

class JamKind final : public KindUnderTest {
 public:
  const char* Kind() const override { return "JAM"; }
  void PutOriginal() override {
    number_ = area_.Put({JamNetmail("Carl", {2, 240, 5, 0}, "Dora", {2, 999, 4, 0}, jam::kAttrLocal, "Bounce\r", 3)})
                  .front();
    const JamStored stored = area_.Messages().at(number_);
    fingerprint_ = jam::Fingerprint(stored.header, stored.text);
  }
  std::string OriginalName() const override { return jam::MessageName(number_); }
  std::uint64_t OriginalFingerprint() const override { return fingerprint_; }
  bool HasOriginal() const override { return area_.Messages().count(number_) != 0; }
  void RemoveOriginal() override {
    std::unique_ptr<jam::MessageBase> base;
    JamScreenFixture::Check(jam::MessageBase::Open(area_.base(), jam::MessageBase::Access::kReadWrite, base));
    JamScreenFixture::Check(base->Lock());
    JamScreenFixture::Check(base->DeleteMessage(number_));
    JamScreenFixture::Check(base->Sync());
  }
  std::string Notice(std::uint32_t serial) const override {
    return jam::EncodeNotice(
        jam::ComposeNotice(NoticeHeader(), std::string(kNoticeMark) + "\r", serial, std::time(nullptr)));
  }
  void Store(const std::string& notice) override {
    jam::NewMessage message;
    ASSERT_TRUE(jam::DecodeNotice(notice, message));
    area_.Put({message});
  }
  std::string JournalPath() const override { return area_.base() + jam::kJournalSuffix; }
  modulehost::ScreenSummary Run() override { return area_.Run(area_.RealConfig({"Kill"})); }
  modulehost::ScreenSummary Run(FaultyFileSystem& files) override {
    return area_.Run(area_.RealConfig({"Kill"}), files, &files.JamOps());
  }
  // The notice is in all three files: each synced before the delete's first
  // write.
  bool SyncedBeforeTheDelete(const std::vector<std::string>& trace) const override {
    std::set<std::string> synced;
    for (const std::string& step : trace) {
      if (step.starts_with("jam-sync ")) synced.insert(step);
      if (step.starts_with("jam-write ")) return synced.size() == 3;
    }
    return false;
  }
  std::size_t Notices() const override {
    std::size_t count = 0;
    for (const auto& [number, message] : area_.Messages()) {
      count += message.text.find(kNoticeMark) != std::string::npos ? 1u : 0u;
    }
    return count;
  }
  std::string Log() const override { return area_.Log(); }

 private:
  JamScreenFixture area_;
  std::uint32_t number_ = 0;
  std::uint64_t fingerprint_ = 0;
};

// A journal as a run killed with Kill leaves it, and what the next runs make
// of it.
struct Case {
  const char* what;
  int changes = 1;            // unfinished changes for the message, each with a notice of its own
  bool unreadable = false;    // the journal's copy of the notice cannot be read back
  bool noticeStored = false;  // the killed run stored the notice before it died
  bool originalGone = false;  // a tool removed the message since
  // Expected after the next run and after the one after it:
  bool originalLeft = false;
  std::size_t notices = 1;
  bool failsEveryRun = false;
  const char* logLine = "";
};

const Case kCases[] = {
    {.what = "a notice the journal cannot read back: the message left as it is, no notice, every run fails",
     .unreadable = true, .originalLeft = true, .notices = 0, .failsEveryRun = true,
     .logLine = ": a notice an earlier run began cannot be read from the journal; left as it is"},
    {.what = "the notice not stored yet: stored, then the message deleted",
     .logLine = " stored, which an earlier run began"},
    {.what = "the notice stored already (found by its MSGID): never stored twice", .noticeStored = true},
    {.what = "the message gone since: its notice stored all the same", .originalGone = true},
    {.what = "two unfinished changes of one message: both notices stored, the message deleted once",
     .changes = 2, .notices = 2},
};

std::vector<std::unique_ptr<KindUnderTest>> BothKinds() {
  std::vector<std::unique_ptr<KindUnderTest>> kinds;
  kinds.push_back(std::make_unique<MsgKind>());
  kinds.push_back(std::make_unique<JamKind>());
  return kinds;
}

TEST(EarlierChangesTest, BothAreaKindsCompleteAKilledRunsChangesAlike) {
  for (const Case& c : kCases) {
    for (const std::unique_ptr<KindUnderTest>& area : BothKinds()) {
      const std::string where = std::string(area->Kind()) + ": " + c.what;
      area->PutOriginal();
      std::vector<std::string> entries;
      for (int i = 0; i < c.changes; ++i) {
        modulehost::ChangeIntent intent;
        intent.id = static_cast<std::uint64_t>(i + 1);
        intent.fingerprint = area->OriginalFingerprint();
        intent.name = area->OriginalName();
        intent.action = modulehost::Action::kDelete;
        const std::string notice = area->Notice(0x100u + static_cast<std::uint32_t>(i));
        intent.notices = {c.unreadable ? std::string("no notice of ours") : notice};
        if (c.noticeStored) area->Store(notice);
        entries.push_back(modulehost::EncodeIntent(intent));
      }
      if (c.originalGone) area->RemoveOriginal();
      files::PosixFileSystem files;
      files::IntentJournal journal(area->JournalPath(), files);
      ASSERT_EQ(journal.Append(entries, true), 0) << where;

      for (const int run : {1, 2}) {
        const modulehost::ScreenSummary summary = area->Run();
        const std::string when = where + " (run " + std::to_string(run) + ")";
        EXPECT_EQ(summary.screened, 0) << when;  // in hand, gone, or the area's own notices
        EXPECT_EQ(summary.failed != 0, c.failsEveryRun) << when << "\n" << area->Log();
        EXPECT_EQ(area->HasOriginal(), c.originalLeft) << when;
        EXPECT_EQ(area->Notices(), c.notices) << when;
      }
      EXPECT_NE(area->Log().find(c.logLine), std::string::npos) << where << "\n" << area->Log();
    }
  }
}

// A killed run that stored a notice may have left it in the system's cache
// alone; the run that finds it must make it durable before it deletes the
// message the notice covers. It once acted at once: the sync before the
// action covered only what the run itself had written, and a power cut right
// after the delete could lose both the message and its notice.
TEST(EarlierChangesTest, ANoticeFoundStoredIsMadeDurableBeforeTheActionItCovers) {
  for (const std::unique_ptr<KindUnderTest>& area : BothKinds()) {
    area->PutOriginal();
    modulehost::ChangeIntent intent;
    intent.id = 1;
    intent.fingerprint = area->OriginalFingerprint();
    intent.name = area->OriginalName();
    intent.action = modulehost::Action::kDelete;
    intent.notices = {area->Notice(0x100u)};
    area->Store(intent.notices.front());
    files::PosixFileSystem posix;
    files::IntentJournal journal(area->JournalPath(), posix);
    ASSERT_EQ(journal.Append({modulehost::EncodeIntent(intent)}, true), 0) << area->Kind();

    FaultyFileSystem files;
    files.Trace();
    const modulehost::ScreenSummary summary = area->Run(files);
    EXPECT_EQ(summary.failed, 0) << area->Kind() << "\n" << area->Log();
    EXPECT_FALSE(area->HasOriginal()) << area->Kind();
    EXPECT_EQ(area->Notices(), 1u) << area->Kind();
    std::string trace;
    for (const std::string& step : files.trace()) trace += step + "\n";
    EXPECT_TRUE(area->SyncedBeforeTheDelete(files.trace())) << area->Kind() << ":\n" << trace;
  }
}

}  // namespace
}  // namespace listgate::testing
