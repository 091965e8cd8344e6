// A feature module of the same interface that does what its configuration
// lines say, for tests of the Host, and nothing at all without them (the
// "module that does nothing" of the Host's timings). Feature name "Fake".
//
//   Fake Answer <n>   set action to n for every message
//   Fake Notice       write a notice back to the sender (two pieces, NUL last)
//   Fake MarkSent     add Sent and Orphan to the message's attributes
//   Fake ClearPoint   clear the destination point
//   Fake LeaveOpen    open a notice and never close it
//   Fake Scribble     overwrite the text buffer with 'Z' (the Host must not store it)
//   Fake LogData      log a line full of printf directives and line ends
//   Fake LogTerm      log "+fake module ended" at FEATURETERM
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "moduleapi/entry_points.h"
#include "moduleapi/records.h"

namespace {

struct FakeState {
  listgate::LogFunction log = nullptr;
  bool answer = false;
  std::uint32_t action = 0;
  bool notice = false, markSent = false, clearPoint = false, leaveOpen = false, scribble = false,
       logData = false, logTerm = false;
} state;

bool Is(const char* word, const char* keyword) { return strcasecmp(word, keyword) == 0; }

void WriteNotice(listgate::NetmailBlock* block) {
  listgate::AreaOperations* operations = block->area->operations;
  listgate::MessageHandle message = operations->openMessage(block->area, 0, 0);
  if (message == nullptr) return;
  listgate::MessageHeader header{};
  header.attr = listgate::ATTR_LOCAL;
  std::strcpy(header.from, "Fake");
  std::memcpy(header.to, block->header->from, sizeof header.to);
  std::strcpy(header.subject, "Fake notice");
  header.orig = block->ourAddress;
  header.dest = block->header->orig;
  header.written = header.arrived = listgate::DateStamp{0x5B90, 0x6DA4};
  const char first[] = "Your message:\r";
  const std::uint32_t textLength = static_cast<std::uint32_t>(std::strlen(block->text));
  const std::uint32_t firstLength = sizeof first - 1;
  message->area->operations->writeMessage(message, 0, &header, first, firstLength, firstLength + textLength + 1,
                                          0, 0);
  message->area->operations->writeMessage(message, 1, nullptr, block->text, textLength + 1, 0, 0, 0);
  if (!state.leaveOpen) message->area->operations->closeMessage(message);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void FEATURE32BIT() {}

__attribute__((visibility("default"))) std::int32_t FEATUREINIT(listgate::InitBlock* block) {
  state.log = block->log;
  std::memcpy(block->featureName, "Fake", 5);
  block->flags = 9;
  return 0;
}

__attribute__((visibility("default"))) std::uint16_t FEATURECONFIG(listgate::ConfigBlock* block) {
  const char* keyword = block->words[1];
  if (Is(keyword, "Answer")) {
    state.answer = true;
    state.action = static_cast<std::uint32_t>(std::strtoul(block->words[2], nullptr, 0));
  } else if (Is(keyword, "Notice")) {
    state.notice = true;
  } else if (Is(keyword, "MarkSent")) {
    state.markSent = true;
  } else if (Is(keyword, "ClearPoint")) {
    state.clearPoint = true;
  } else if (Is(keyword, "LeaveOpen")) {
    state.leaveOpen = true;
  } else if (Is(keyword, "Scribble")) {
    state.scribble = true;
  } else if (Is(keyword, "LogData")) {
    state.logData = true;
  } else if (Is(keyword, "LogTerm")) {
    state.logTerm = true;
  } else {
    return 1;
  }
  return 0;
}

__attribute__((visibility("default"))) std::int32_t FEATURENETMSG(listgate::NetmailBlock* block) {
  if (state.notice || state.leaveOpen) WriteNotice(block);
  if (state.markSent) block->header->attr |= listgate::ATTR_SENT | listgate::ATTR_ORPHAN;
  if (state.clearPoint) block->header->dest.point = 0;
  if (state.scribble) {
    for (char* p = block->text; *p != '\0'; ++p) *p = 'Z';
  }
  if (state.logData) state.log("!%s%n%x\nsecond line\n");
  if (state.answer) block->action = state.action;
  return 0;
}

__attribute__((visibility("default"))) std::int32_t FEATURETOSSMSG(void*) { return 0; }
__attribute__((visibility("default"))) std::int32_t FEATURESCANMSG(void*) { return 0; }
__attribute__((visibility("default"))) std::int32_t FEATURETERM(void*) {
  if (state.logTerm) state.log("+fake module ended");
  return 0;
}

}  // extern "C"
