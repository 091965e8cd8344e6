// Return and forward notices: a new netmail message, written through the
// Host's area operations, that carries the message in hand with an
// explanation. Afterwards the block's action field tells the Host what to do
// with the message in hand.
//
// A service of screening: it keeps no state. The settings come in, the result
// goes out; screening owns the counter of notices and the address buffer.
#ifndef LISTGATE_NOTICES_NOTICE_H
#define LISTGATE_NOTICES_NOTICE_H

#include "moduleapi/records.h"
#include "notices/format_address.h"
#include "notices/text_template.h"

namespace listgate {

// The module's settings that shape a notice.
struct NoticeSettings {
  const char* senderName = "";      // the notice's from: the module's name (8 characters at most)
  const char* sysopName = nullptr;  // signs the notice; null: none configured
  bool kill = false;                // the Host deletes the message in hand instead of marking it
  bool killSent = false;            // the notice carries KillSent
  // The sysop's own explanations (ReturnText, ForwardText); null, or no text
  // read: the built-in one. Owned by the caller for the length of the call.
  const TextTemplate* returnText = nullptr;
  const TextTemplate* forwardText = nullptr;
  const char* nodelists = nullptr;  // {nodelists} of a text: the index files, joined
  bool headerOnly = false;          // HeaderOnly: the message's control lines, not its text
};

enum class NoticeResult {
  kStored,  // written and closed; action set; Sent and Orphan added unless kill
  kFailed,  // not stored: the message in hand, action included, is exactly as it came in
};

// Destination unlisted: the notice goes back to the sender. `addressText` is
// the caller's buffer for our address as text; it holds it afterwards.
NoticeResult ReturnNotice(NetmailBlock* block, const NoticeSettings& settings, char (&addressText)[kAddressTextSize]);

// Sender unlisted: the notice goes on to the recipient.
NoticeResult ForwardNotice(NetmailBlock* block, const NoticeSettings& settings, char (&addressText)[kAddressTextSize]);

}  // namespace listgate

#endif  // LISTGATE_NOTICES_NOTICE_H
