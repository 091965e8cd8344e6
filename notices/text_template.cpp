#include "notices/text_template.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <new>

#include "notices/format_address.h"

namespace listgate {
namespace {

enum class Field { kNone, kFrom, kFromAddress, kTo, kToAddress, kSubject, kOurAddress, kSysop, kNodelists };

struct FieldName {
  const char* name;
  Field field;
  std::size_t width;
};

constexpr FieldName kFieldNames[] = {
    {"from", Field::kFrom, kNameFieldWidth},
    {"fromAddress", Field::kFromAddress, kAddressFieldWidth},
    {"to", Field::kTo, kNameFieldWidth},
    {"toAddress", Field::kToAddress, kAddressFieldWidth},
    {"subject", Field::kSubject, kSubjectFieldWidth},
    {"ourAddress", Field::kOurAddress, kAddressFieldWidth},
    {"sysop", Field::kSysop, kSysopFieldWidth},
    {"nodelists", Field::kNodelists, kNodelistsFieldWidth},
};
constexpr std::size_t kLongestFieldName = 11;  // "fromAddress"

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool NameIs(const char* text, std::size_t length, const char* name) {
  if (std::strlen(name) != length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    if (AsciiLower(text[i]) != AsciiLower(name[i])) return false;
  }
  return true;
}

// One piece of a text: a field ("{name}", `length` bytes) or a single byte
// taken as it stands.
struct Token {
  const FieldName* field = nullptr;
  std::size_t length = 1;
};

Token TokenAt(const char* text, std::size_t length, std::size_t pos) {
  Token token;
  if (text[pos] != '{') return token;
  const std::size_t nameStart = pos + 1;
  for (std::size_t end = nameStart; end < length && end <= nameStart + kLongestFieldName; ++end) {
    if (text[end] != '}') continue;
    for (const FieldName& name : kFieldNames) {
      if (NameIs(text + nameStart, end - nameStart, name.name)) {
        token.field = &name;
        token.length = end + 1 - pos;
      }
    }
    break;
  }
  return token;
}

// The value of a field, within its width.
struct Value {
  const char* text = "";
  std::size_t length = 0;
};

Value Bounded(const char* text, std::size_t width) {
  if (text == nullptr) return Value{};
  return Value{text, strnlen(text, width)};
}

// The block the built-in text ends with, without its heading: the original
// From, To and Subj lines under a separator. The format is ours; the names
// and subject are data, passed as arguments within their widths.
constexpr char kHeaderBlock[] =
    "\r"
    "==============================================================================\r"
    "From: %.*s (%u:%u/%u.%u)\r"
    "  To: %.*s (%u:%u/%u.%u)\r"
    "Subj: %.*s\r"
    "\r";

}  // namespace

TemplateCut PrepareTemplate(char* text, std::size_t size, bool moreFollows, std::size_t& length) {
  // Line ends to CR, NUL bytes out; the text only shrinks, so in place.
  std::size_t out = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = text[i];
    if (c == '\0') continue;
    if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
    text[out++] = c == '\n' ? '\r' : c;
  }
  TemplateCut cut = TemplateCut::kWhole;
  if (moreFollows) {
    while (out > 0 && text[out - 1] != '\r') --out;
    cut = TemplateCut::kTooLong;
  }

  // Every field at its full width: how far the text fits the room.
  std::size_t filled = 0, pos = 0, lastLineEnd = 0;
  while (pos < out) {
    const Token token = TokenAt(text, out, pos);
    const std::size_t adds = token.field != nullptr ? token.field->width : 1;
    if (filled + adds > kTemplateRoom) break;
    filled += adds;
    pos += token.length;
    if (text[pos - 1] == '\r') lastLineEnd = pos;
  }
  if (pos < out) {
    if (cut == TemplateCut::kWhole) cut = out > kTemplateRoom ? TemplateCut::kTooLong : TemplateCut::kFields;
    out = lastLineEnd > 0 ? lastLineEnd : pos;
  }
  length = out;
  return cut;
}

TemplateLoad LoadTemplateFile(const char* path, TextTemplate& loaded, TemplateCut& cut) {
  // Regular files only, as for messages: opening a FIFO waits for a writer,
  // and would hold the run at its configuration for ever; a device may set
  // its driver going.
  // The path's copy is the only thing here that takes memory; no exception
  // ever leaves the module.
  bool regular = false;
  try {
    const std::filesystem::path name(path);
    std::error_code error;
    regular = std::filesystem::is_regular_file(name, error);
  } catch (const std::bad_alloc&) {
    return TemplateLoad::kOutOfMemory;
  } catch (...) {
    return TemplateLoad::kUnreadable;
  }
  if (!regular) return TemplateLoad::kUnreadable;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return TemplateLoad::kUnreadable;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[kTemplateReadLimit + 1]);
  if (!buffer) {
    std::fclose(file);
    return TemplateLoad::kOutOfMemory;
  }
  // One byte past the limit tells a longer file from one of exactly the limit.
  const std::size_t got = std::fread(buffer.get(), 1, kTemplateReadLimit + 1, file);
  const bool failed = std::ferror(file) != 0;  // a folder, among others
  std::fclose(file);
  if (failed) return TemplateLoad::kUnreadable;

  const bool moreFollows = got > kTemplateReadLimit;
  std::size_t length = 0;
  cut = PrepareTemplate(buffer.get(), moreFollows ? kTemplateReadLimit : got, moreFollows, length);
  // Only what is used is kept; should that copy fail, the reading buffer serves.
  std::unique_ptr<char[]> exact(new (std::nothrow) char[length + 1]);
  if (exact) {
    std::memcpy(exact.get(), buffer.get(), length);
    buffer = std::move(exact);
  }
  loaded.text = std::move(buffer);
  loaded.length = length;
  return TemplateLoad::kRead;
}

std::uint32_t FillTemplate(char* buffer, const char* text, std::size_t length, const TemplateValues& values) {
  const MessageHeader& message = *values.message;
  char fromAddress[kAddressTextSize], toAddress[kAddressTextSize], ourAddress[kAddressTextSize];
  FormatAddress(&message.orig, fromAddress);
  FormatAddress(&message.dest, toAddress);
  FormatAddress(&values.ourAddress, ourAddress);

  const auto valueOf = [&](Field field) -> Value {
    switch (field) {
      case Field::kFrom:
        return Bounded(message.from, kNameFieldWidth);
      case Field::kFromAddress:
        return Bounded(fromAddress, kAddressFieldWidth);
      case Field::kTo:
        return Bounded(message.to, kNameFieldWidth);
      case Field::kToAddress:
        return Bounded(toAddress, kAddressFieldWidth);
      case Field::kSubject:
        return Bounded(message.subject, kSubjectFieldWidth);
      case Field::kOurAddress:
        return Bounded(ourAddress, kAddressFieldWidth);
      case Field::kSysop:
        return Bounded(values.sysop, kSysopFieldWidth);
      case Field::kNodelists:
        return Bounded(values.nodelists, kNodelistsFieldWidth);
      case Field::kNone:
        break;
    }
    return Value{};
  };

  // The text, its fields filled in. A prepared text always fits; any other
  // is cut at its last line end that does.
  std::size_t out = 0, pos = 0, lastLineEnd = 0;
  while (pos < length) {
    const Token token = TokenAt(text, length, pos);
    const Value value = token.field != nullptr ? valueOf(token.field->field) : Value{text + pos, 1};
    if (out + value.length > kTemplateRoom) {
      if (lastLineEnd > 0) out = lastLineEnd;
      break;
    }
    std::memcpy(buffer + out, value.text, value.length);
    out += value.length;
    pos += token.length;
    if (token.field == nullptr && text[pos - 1] == '\r') lastLineEnd = out;
  }
  if (out > 0 && buffer[out - 1] != '\r') buffer[out++] = '\r';

  const auto fieldLength = [](const char* field, std::size_t width) { return static_cast<int>(strnlen(field, width)); };
  const int block = std::snprintf(
      buffer + out, kExplanationSize - out, kHeaderBlock, fieldLength(message.from, kNameFieldWidth), message.from,
      unsigned{message.orig.zone}, unsigned{message.orig.net}, unsigned{message.orig.node},
      unsigned{message.orig.point}, fieldLength(message.to, kNameFieldWidth), message.to,
      unsigned{message.dest.zone}, unsigned{message.dest.net}, unsigned{message.dest.node},
      unsigned{message.dest.point}, fieldLength(message.subject, kSubjectFieldWidth), message.subject);
  const std::size_t room = kExplanationSize - 1 - out;
  const std::size_t written = block < 0 ? 0 : static_cast<std::size_t>(block) < room ? static_cast<std::size_t>(block) : room;
  buffer[out + written] = '\0';
  return static_cast<std::uint32_t>(out + written);
}

}  // namespace listgate
