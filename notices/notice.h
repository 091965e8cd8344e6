// Return and forward notices: a new netmail message, written through the
// Host's area operations, that carries the message in hand with an
// explanation. Afterwards the block's action field tells the Host what to do
// with the message in hand.
#ifndef LISTGATE_NOTICES_NOTICE_H
#define LISTGATE_NOTICES_NOTICE_H

#include "host/records.h"

namespace listgate {

// Destination unlisted: the notice goes back to the sender.
void ReturnNotice(NetmailBlock* block);

// Sender unlisted: the notice goes on to the recipient.
void ForwardNotice(NetmailBlock* block);

}  // namespace listgate

#endif  // LISTGATE_NOTICES_NOTICE_H
