// A Host for tests: loads the built module as a Host does, lays out the boundary
// records for the build it runs in, collects log lines, captures standard
// output, and lends a netmail area whose operations record every call and can
// be told to fail at any call.
//
// One TestHost at a time per process: the log function the module gets is a
// plain C function, so it reports to the live TestHost.
#ifndef LISTGATE_TESTS_SUPPORT_TEST_HOST_H
#define LISTGATE_TESTS_SUPPORT_TEST_HOST_H

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <string>
#include <vector>

#include "moduleapi/entry_points.h"
#include "moduleapi/feature_module.h"
#include "moduleapi/records.h"
#include "tests/support/packed_value.h"
#include "tests/support/test_system.h"

namespace listgate::testing {

// Path of the module under test: LISTGATE_MODULE when set, else the build's
// (liblistgate.so, or listgate.dll beside the test program).
std::string ModulePath();

// The exported entry points of one load of the module.
using LoadedModule = FeatureModule;

// One call of an area operation, as the module made it.
struct AreaCall {
  enum Kind { kOpen, kWrite, kClose };
  explicit AreaCall(Kind k) : kind(k) {}
  Kind kind;
  std::uint32_t arg1 = 0, arg2 = 0;          // open: its two values; write: the last two
  std::uint32_t append = 0;                   // write
  std::optional<MessageHeader> header;        // write: a copy when a header was passed
  std::string text;                           // write: textLength bytes of text
  bool textWasNull = false;                   // write
  std::uint32_t textLength = 0, totalLength = 0;
  MessageHandle message = nullptr;            // write, close: the handle passed; open: the one answered
};

// A netmail area whose operations record every call. FailAt(n) makes the n-th
// call (counting from 1, all kinds together) fail: open answers null, write and
// close answer 1.
class TestArea {
 public:
  TestArea();
  TestArea(const TestArea&) = delete;
  TestArea& operator=(const TestArea&) = delete;

  AreaHandle handle() { return &record_.record; }
  void FailAt(int callNumber) { failAt_ = callNumber; }
  // Off: calls are counted and checked but not kept (for long runs).
  void RecordCalls(bool on) { record_calls_ = on; }
  int CallCount() const { return callCount_; }
  const std::vector<AreaCall>& calls() const { return calls_; }
  // Handles opened and not yet closed; closes of unknown handles.
  int OpenHandles() const;
  int BadCloses() const { return badCloses_; }

  // The text of every write to one message joined, as a Host would store it.
  std::string StoredText(std::size_t openCallIndex = 0) const;

 private:
  static MessageHandle Open(AreaHandle area, std::uint32_t, std::uint32_t);
  static std::int32_t Write(MessageHandle, std::uint32_t, MessageHeader*, const char*, std::uint32_t,
                            std::uint32_t, std::uint32_t, std::uint32_t);
  static std::int32_t Close(MessageHandle);
  static TestArea* From(AreaHandle area);
  bool ShouldFail();

  // The record the module sees, followed by the way back to its owner.
  struct OwnedRecord {
    AreaRecord record;
    TestArea* owner;
  };
  AreaOperations operations_{};
  OwnedRecord record_{};
  std::vector<std::unique_ptr<MessageRecord>> messages_;
  std::unordered_map<MessageHandle, bool> closed_;  // by handle: closed yet
  std::vector<AreaCall> calls_;
  AreaCall& Record(AreaCall::Kind kind);
  int failAt_ = 0;
  int badCloses_ = 0;
  int callCount_ = 0;
  bool record_calls_ = true;
  AreaCall scratch_{AreaCall::kOpen};
};

// A ConfigBlock for one configuration line, words as given, ended with "".
class ConfigLine {
 public:
  ConfigLine(std::initializer_list<std::string> words);
  explicit ConfigLine(std::vector<std::string> words);
  ConfigBlock* block() { return &block_; }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
  ConfigBlock block_{};
};

// A netmail message and its NetmailBlock, owned by the test.
struct Netmail {
  Netmail();
  Netmail(const Netmail&) = delete;
  Netmail& operator=(const Netmail&) = delete;

  // The text as the module left it (up to its NUL).
  std::string Text() const { return std::string(text.data()); }
  void SetText(const std::string& body);

  MessageHeader header{};
  std::vector<char> text;
  NetmailBlock block{};
};

// What a test leaves in NetmailBlock::action before the call, as a Host may
// leave anything there. It holds no answer bit, so a check that the module
// left the field alone also sees a bit set by mistake.
inline constexpr std::uint32_t kActionBefore = 0xA5A50000;

// A log line as the module hands it over: it formats each line into 120
// bytes, so a longer one (a long temporary path, as Wine's are) is cut.
inline std::string AsLogged(const std::string& line) { return line.substr(0, 119); }

NodeAddress Address(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point = 0);

// A fresh load of the module with a log, a captured standard output and an area.
class TestHost {
 public:
  explicit TestHost(const std::string& modulePath = ModulePath());
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  std::int32_t Init();  // FEATUREINIT with a fresh InitBlock (kept in initBlock)
  std::uint16_t Config(std::initializer_list<std::string> words);
  std::uint16_t ConfigWords(std::vector<std::string> words);  // a line whose words a table gives
  std::int32_t Screen(Netmail& message);  // FEATURENETMSG, with our area and address
  std::int32_t Term();

  const std::vector<std::string>& log() const { return log_; }
  std::string Stdout() const { return stdout_.Text(); }
  LoadedModule& module() { return module_; }
  TestArea& area() { return area_; }

  InitBlock initBlock{};
  NodeAddress ourAddress = Address(2, 240, 1);

 private:
  static std::int32_t Log(const char* line);

  StdoutCapture stdout_;
  LoadedModule module_;
  TestArea area_;
  std::vector<std::string> log_;
};

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_TEST_HOST_H
