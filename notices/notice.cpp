#include "notices/notice.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "notices/date_stamp.h"
#include "notices/header_only.h"
#include "notices/shown_names.h"
#include "notices/soh_marks.h"
#include "notices/templates.h"
#include "notices/text_template.h"

namespace listgate {
namespace {

// Closes every notice; its NUL is written as part of the text.
constexpr char kTrailer[82] =
    "\r================= e n d   o f   b o u n c e d   m e s s a g e ================\r\r";
static_assert(sizeof kTrailer == 82 && kTrailer[80] == '\r');

struct NoticeVariant {
  bool toSender;  // return notice: back to the sender; forward notice: on to the recipient
  const char* explanationTemplate;
  std::uint32_t action;      // Kill off: the message in hand is kept, marked Sent and Orphan
  std::uint32_t killAction;  // Kill on: the Host deletes it
};

constexpr NoticeVariant kReturn{true, kReturnTemplate, ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE,
                                ACTION_KILL | ACTION_DEST_UNLISTED | ACTION_UNLISTED};
constexpr NoticeVariant kForward{false, kForwardTemplate, ACTION_UNLISTED | ACTION_REWRITE,
                                 ACTION_KILL | ACTION_UNLISTED};

// Length of a name or subject field, read within its width whether or not the
// Host left a NUL in it.
int FieldLength(const char* field, std::size_t width) { return static_cast<int>(strnlen(field, width)); }

// Formats the explanation into `buffer` (kExplanationSize bytes) and answers
// its length. The sysop name is the only part of unbounded length: it is
// shortened so that the whole explanation, the original header lines
// included, fits the buffer.
std::uint32_t FormatExplanation(char* buffer, const char* explanationTemplate, const MessageHeader& message,
                                const NodeAddress& ourAddress, const NoticeSettings& settings,
                                char (&addressText)[kAddressTextSize]) {
  const char* sysop = settings.sysopName != nullptr ? settings.sysopName : "";
  const char* ourText = FormatAddress(&ourAddress, addressText);
  const auto format = [&](char* out, std::size_t size, int sysopLength) {
    return std::snprintf(out, size, explanationTemplate, sysopLength, sysop, ourText,
                         FieldLength(message.from, sizeof message.from), message.from,
                         unsigned{message.orig.zone}, unsigned{message.orig.net}, unsigned{message.orig.node},
                         unsigned{message.orig.point}, FieldLength(message.to, sizeof message.to), message.to,
                         unsigned{message.dest.zone}, unsigned{message.dest.net}, unsigned{message.dest.node},
                         unsigned{message.dest.point}, FieldLength(message.subject, sizeof message.subject),
                         message.subject);
  };
  const std::size_t sysopLength = std::strlen(sysop);
  const int withoutSysop = format(nullptr, 0, 0);
  const std::size_t room = kExplanationSize - 1 - static_cast<std::size_t>(withoutSysop);
  const int written = format(buffer, kExplanationSize, static_cast<int>(sysopLength < room ? sysopLength : room));
  return static_cast<std::uint32_t>(written);
}

MessageHeader NoticeHeader(const NetmailBlock& block, const MessageHeader& message, const NoticeVariant& variant,
                           const NoticeSettings& settings, char (&addressText)[kAddressTextSize]) {
  MessageHeader header;
  std::memset(&header, 0, sizeof header);
  header.orig = block.ourAddress;
  header.dest = variant.toSender ? message.orig : message.dest;
  std::memcpy(header.from, settings.senderName, strnlen(settings.senderName, sizeof header.from - 1));
  const char* addressee = variant.toSender ? message.from : message.to;
  std::memcpy(header.to, addressee, strnlen(addressee, sizeof header.to - 1));
  std::snprintf(header.subject, sizeof header.subject, "NetMail bounced by %s", FormatAddress(&header.orig, addressText));
  StampNow(&header.written);
  header.attr = ATTR_LOCAL;
  header.arrived = header.written;
  if (settings.killSent) header.attr = ATTR_LOCAL | ATTR_KILL_SENT;
  return header;
}

void ReportFailure() { std::fputs("ListGate:  Couldn't create bounce message.\n", stdout); }

// Writes one notice for the message of the block. The message in hand is
// changed (SOH made visible, action set, Sent and Orphan added) only when the
// notice was stored: every write and the close succeeded. Otherwise it leaves
// exactly as it came in, so that the Host never deletes a message whose text
// was not kept in a notice.
NoticeResult SendNotice(NetmailBlock* block, const NoticeVariant& variant, const NoticeSettings& settings,
                        char (&addressText)[kAddressTextSize]) {
  MessageHeader& message = *block->header;
  // Names and the subject reach the notice's header and explanation only as
  // shown, their control characters made visible.
  const MessageHeader shown = WithNamesShown(message);
  MessageHeader header = NoticeHeader(*block, shown, variant, settings, addressText);

  std::unique_ptr<char[]> explanation(new (std::nothrow) char[kExplanationSize]);
  std::uint32_t explanationLength = 0;
  const TextTemplate* ownText = variant.toSender ? settings.returnText : settings.forwardText;
  if (explanation && ownText != nullptr && ownText->text) {
    TemplateValues values;
    values.message = &shown;
    values.ourAddress = block->ourAddress;
    values.sysop = settings.sysopName;
    values.nodelists = settings.nodelists;
    explanationLength = FillTemplate(explanation.get(), ownText->text.get(), ownText->length, values);
  } else if (explanation) {
    explanationLength = FormatExplanation(explanation.get(), variant.explanationTemplate, shown, block->ourAddress,
                                          settings, addressText);
  }

  char* text = block->text;
  const std::uint32_t textLength = static_cast<std::uint32_t>(std::strlen(text));
  SohMarks marks;
  if (!marks.Reserve(textLength)) {
    ReportFailure();
    return NoticeResult::kFailed;
  }
  // The second piece: the text, or with HeaderOnly its control lines alone,
  // taken before the text's SOH bytes are made visible.
  std::unique_ptr<char[]> leftOut;
  std::uint32_t secondLength = textLength;
  if (settings.headerOnly && !TextLeftOut(text, textLength, leftOut, secondLength)) {
    ReportFailure();
    return NoticeResult::kFailed;
  }

  AreaOperations* operations = block->area->operations;
  MessageHandle notice = operations->openMessage(block->area, 0, 0);
  if (notice == nullptr) {
    ReportFailure();
    return NoticeResult::kFailed;
  }
  AreaOperations* noticeOperations = notice->area->operations;
  const std::uint32_t totalLength = secondLength + explanationLength + sizeof kTrailer;
  bool stored = noticeOperations->writeMessage(notice, 0, &header, explanation ? explanation.get() : "",
                                               explanationLength, totalLength, 0, 0) == 0;
  explanation.reset();
  marks.Convert(text);
  const char* second = leftOut ? leftOut.get() : text;
  stored = stored && noticeOperations->writeMessage(notice, 1, nullptr, second, secondLength, 0, 0, 0) == 0;
  stored = stored && noticeOperations->writeMessage(notice, 1, nullptr, kTrailer, sizeof kTrailer, 0, 0, 0) == 0;
  stored = noticeOperations->closeMessage(notice) == 0 && stored;
  if (!stored) {
    marks.Restore(text);
    ReportFailure();
    return NoticeResult::kFailed;
  }

  if (settings.kill) {
    block->action = variant.killAction;
  } else {
    block->action = variant.action;
    message.attr |= ATTR_SENT | ATTR_ORPHAN;
  }
  return NoticeResult::kStored;
}

}  // namespace

NoticeResult ReturnNotice(NetmailBlock* block, const NoticeSettings& settings, char (&addressText)[kAddressTextSize]) {
  return SendNotice(block, kReturn, settings, addressText);
}

NoticeResult ForwardNotice(NetmailBlock* block, const NoticeSettings& settings, char (&addressText)[kAddressTextSize]) {
  return SendNotice(block, kForward, settings, addressText);
}

}  // namespace listgate
