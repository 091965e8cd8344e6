// Fuzzes the sysop's explanation texts: any bytes as a file's content, read
// as the module reads it (line ends, NUL bytes, the cut), then filled for a
// message whose names and subject fill their fields without a NUL, with a
// sysop name and index list longer than their fields. The first byte chooses
// whether the bytes are the start of a longer file.
//
// Properties: the prepared text has no LF and no NUL and is no longer than
// what came in; the filled explanation, from the prepared text and from the
// bytes as they came, never passes 4095 bytes; and no field gives more than
// its width: every value is made of a byte of its own (one the text cannot
// hold), and each such byte appears no more often than the width times the
// fields that name it (once more for the names and subject, which the
// original header block shows).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "moduleapi/records.h"
#include "notices/text_template.h"

namespace {

using namespace listgate;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The bytes the values are made of; the text's own bytes never are.
constexpr unsigned char kFromByte = 0xF1, kToByte = 0xF2, kSubjectByte = 0xF3, kSysopByte = 0xF4,
                        kNodelistsByte = 0xF5;

bool IsValueByte(unsigned char c) { return c >= kFromByte && c <= kNodelistsByte; }

// The text with ASCII letters in lower case, so that fields can be counted
// without regard to case.
std::string Lower(std::string_view text) {
  std::string lower(text);
  char* c = lower.data();
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (c[i] >= 'A' && c[i] <= 'Z') c[i] = static_cast<char>(c[i] - 'A' + 'a');
  }
  return lower;
}

// How often a field (its lower-case name in braces) is named in a lower-case text.
std::size_t CountFields(const std::string& lower, const char* field) {
  std::size_t count = 0;
  for (std::size_t at = lower.find(field); at != std::string::npos; at = lower.find(field, at + 1)) ++count;
  return count;
}

// How often each byte value appears (one pass, no comparisons: the fuzzer's
// own checks should cost little beside the code under test).
struct ByteCounts {
  explicit ByteCounts(std::string_view text) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = 0; i < text.size(); ++i) ++of[bytes[i]];
  }
  std::size_t of[256] = {};
};

void CheckFilled(std::string_view text, const TemplateValues& values) {
  std::unique_ptr<char[]> buffer(new char[kExplanationSize]);
  std::memset(buffer.get(), 0x7F, kExplanationSize);
  const std::uint32_t length = FillTemplate(buffer.get(), text.data(), text.size(), values);
  Require(length <= kExplanationSize - 1);
  Require(buffer[length] == '\0');
  const std::string_view filled(buffer.get(), length);
  const std::string lower = Lower(text);
  const ByteCounts counts(filled);
  Require(counts.of[kFromByte] <= kNameFieldWidth * (CountFields(lower, "{from}") + 1));
  Require(counts.of[kToByte] <= kNameFieldWidth * (CountFields(lower, "{to}") + 1));
  Require(counts.of[kSubjectByte] <= kSubjectFieldWidth * (CountFields(lower, "{subject}") + 1));
  Require(counts.of[kSysopByte] <= kSysopFieldWidth * CountFields(lower, "{sysop}"));
  Require(counts.of[kNodelistsByte] <= kNodelistsFieldWidth * CountFields(lower, "{nodelists}"));
  // The original header block closes every explanation.
  Require(filled.size() >= 2 && filled.substr(filled.size() - 2) == "\r\r");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool moreFollows = (data[0] & 1) != 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  for (char& c : text) {
    if (IsValueByte(static_cast<unsigned char>(c))) c = static_cast<char>(static_cast<unsigned char>(c) & 0x7F);
  }

  MessageHeader message;
  std::memset(&message, 0, sizeof message);
  std::memset(message.from, kFromByte, sizeof message.from);
  std::memset(message.to, kToByte, sizeof message.to);
  std::memset(message.subject, kSubjectByte, sizeof message.subject);
  message.orig = NodeAddress{65535, 65535, 65535, 65535};
  message.dest = NodeAddress{65535, 65535, 65535, 65535};
  const std::string sysop(200, static_cast<char>(kSysopByte));
  const std::string nodelists(kNodelistsFieldWidth + 100, static_cast<char>(kNodelistsByte));
  TemplateValues values;
  values.message = &message;
  values.ourAddress = NodeAddress{65535, 65535, 65535, 65535};
  values.sysop = sysop.c_str();
  values.nodelists = nodelists.c_str();

  // The bytes as they came, never prepared: the filling still keeps the limit.
  CheckFilled(text, values);

  std::string prepared = text;
  std::size_t length = 0;
  const TemplateCut cut = PrepareTemplate(prepared.data(), prepared.size(), moreFollows, length);
  Require(length <= text.size());
  prepared.resize(length);
  Require(prepared.find('\n') == std::string::npos && prepared.find('\0') == std::string::npos);
  Require(!moreFollows || cut == TemplateCut::kTooLong);
  Require(cut != TemplateCut::kWhole || length + ByteCounts(text).of[0] + CountFields(text, "\r\n") == text.size());
  CheckFilled(prepared, values);
  return 0;
}
