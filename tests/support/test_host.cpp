/*
 * Plays the Host's side for a test: it hands the module records, lets it call back, and keeps what
 * came in. A TestHost loads the module, and its entry calls pass in the init block, a
 * configuration line or a message tied to the area. The module then calls the area's static
 * functions, which find their TestArea through the handle and note the call before deciding
 * whether it fails. Log lines go through one process-wide pointer instead, as that callback
 * carries no context.
 */
#include "tests/support/test_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace listgate::testing {
namespace {

// Set and cleared by TestHost's constructor and destructor. Log checks it for null, so a line
// arriving with no host alive is dropped.
TestHost* liveHost = nullptr;

}  // namespace

std::string ModulePath() {
  // A variable that is set but empty still counts as set and gives an empty path.
  if (const char* path = std::getenv("LISTGATE_MODULE")) return path;
  return BuiltModulePath();
}

TestArea::TestArea() {
  operations_.openMessage = &TestArea::Open;
  operations_.writeMessage = &TestArea::Write;
  operations_.closeMessage = &TestArea::Close;
  record_.record.operations = &operations_;
  record_.owner = this;
}

TestArea* TestArea::From(AreaHandle area) {
  // The cast holds only while record is the first member of OwnedRecord, so that both share one
  // address.
  return reinterpret_cast<OwnedRecord*>(area)->owner;
}

// Record has already counted the current call, so FailAt(1) hits the very first one; 0 means no
// failure.
bool TestArea::ShouldFail() { return failAt_ != 0 && callCount_ == failAt_; }

AreaCall& TestArea::Record(AreaCall::Kind kind) {
  ++callCount_;
  // Either way the reference is good only until the next Record: scratch_ is overwritten, and
  // calls_ may move its elements as it grows.
  if (!record_calls_) return scratch_ = AreaCall(kind);
  return calls_.emplace_back(kind);
}

MessageHandle TestArea::Open(AreaHandle area, std::uint32_t arg1, std::uint32_t arg2) {
  TestArea* self = From(area);
  AreaCall& call = self->Record(AreaCall::kOpen);
  call.arg1 = arg1;
  call.arg2 = arg2;
  if (self->ShouldFail()) return nullptr;
  // Records are kept until the area goes, even after a close. No address is reused, so a second
  // close of a handle can't pass for the first close of a newer one.
  self->messages_.push_back(std::make_unique<MessageRecord>(MessageRecord{area}));
  call.message = self->messages_.back().get();
  self->closed_[call.message] = false;
  return call.message;
}

std::int32_t TestArea::Write(MessageHandle message, std::uint32_t append, MessageHeader* header,
                             const char* text, std::uint32_t textLength, std::uint32_t totalLength,
                             std::uint32_t arg1, std::uint32_t arg2) {
  TestArea* self = From(message->area);
  AreaCall& call = self->Record(AreaCall::kWrite);
  call.message = message;
  call.append = append;
  if (header != nullptr) call.header = *header;
  call.textWasNull = text == nullptr;
  if (text != nullptr) call.text.assign(text, textLength);
  call.textLength = textLength;
  call.totalLength = totalLength;
  call.arg1 = arg1;
  call.arg2 = arg2;
  return self->ShouldFail() ? 1 : 0;
}

std::int32_t TestArea::Close(MessageHandle message) {
  TestArea* self = From(message->area);
  AreaCall& call = self->Record(AreaCall::kClose);
  call.message = message;
  const auto found = self->closed_.find(message);
  // A close told to fail still marks its handle closed here, so closing it again counts as bad.
  if (found == self->closed_.end() || found->second) {
    ++self->badCloses_;
  } else {
    found->second = true;
  }
  return self->ShouldFail() ? 1 : 0;
}

int TestArea::OpenHandles() const {
  int open = 0;
  for (const auto& [handle, closed] : closed_) open += closed ? 0 : 1;
  return open;
}

std::string TestArea::StoredText(std::size_t openCallIndex) const {
  std::size_t seen = 0;
  MessageHandle wanted = nullptr;
  for (const AreaCall& call : calls_) {
    // Failed opens don't advance the index: if the first open fails and the second succeeds, index
    // 0 means the second.
    if (call.kind == AreaCall::kOpen && call.message != nullptr && seen++ == openCallIndex) {
      wanted = call.message;
    }
  }
  std::string text;
  for (const AreaCall& call : calls_) {
    if (call.kind == AreaCall::kWrite && call.message == wanted) text += call.text;
  }
  return text;
}

ConfigLine::ConfigLine(std::initializer_list<std::string> words) : ConfigLine(std::vector<std::string>(words)) {}

ConfigLine::ConfigLine(std::vector<std::string> words) : words_(std::move(words)) {
  words_.emplace_back();  // the empty word after the last one
  // Pointers are taken only once every word is in place, since growing words_ could move the
  // characters of short strings. Two words give three pointers, the last to "".
  for (std::string& word : words_) pointers_.push_back(word.data());
  block_.words = pointers_.data();
}

Netmail::Netmail() {
  SetText("");
  block.header = &header;
}

void Netmail::SetText(const std::string& body) {
  text.assign(body.begin(), body.end());
  text.push_back('\0');
  block.text = text.data();
}

NodeAddress Address(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  return NodeAddress{zone, net, node, point};
}

TestHost::TestHost(const std::string& modulePath) : module_(modulePath) {
  // Thrown before liveHost changes, and a constructor that throws runs no destructor, so the first
  // host stays registered.
  if (liveHost != nullptr) throw std::logic_error("one TestHost at a time");
  liveHost = this;
}

TestHost::~TestHost() { liveHost = nullptr; }

std::int32_t TestHost::Log(const char* line) {
  // A Host's log function throws nothing into the module: with the heap
  // gone, the line is lost, as a real Host would lose it.
  try {
    if (liveHost != nullptr) liveHost->log_.emplace_back(line);
  } catch (const std::bad_alloc&) {
  }
  return 0;
}

std::int32_t TestHost::Init() {
  initBlock.log = &TestHost::Log;
  return module_.init(&initBlock);
}

std::uint16_t TestHost::Config(std::initializer_list<std::string> words) {
  ConfigLine line(words);
  return module_.config(line.block());
}

std::uint16_t TestHost::ConfigWords(std::vector<std::string> words) {
  ConfigLine line(std::move(words));
  return module_.config(line.block());
}

std::int32_t TestHost::Screen(Netmail& message) {
  // Pointers are set anew for each call, so a test may change or resize text in between. The
  // block's action is left as the test set it.
  message.block.area = area_.handle();
  message.block.ourAddress = ourAddress;
  message.block.header = &message.header;
  message.block.text = message.text.data();
  return module_.netmail(&message.block);
}

std::int32_t TestHost::Term() { return module_.term(nullptr); }

}  // namespace listgate::testing
