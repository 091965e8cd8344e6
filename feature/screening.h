// Netmail screening: the module's answer for one netmail message.
#ifndef LISTGATE_FEATURE_SCREENING_H
#define LISTGATE_FEATURE_SCREENING_H

#include <cstdint>

#include "moduleapi/records.h"

namespace listgate {

// Screens the message of the block (which may be null) and answers through
// its action field and header. Always 0.
std::int32_t ScreenNetmail(NetmailBlock* block);

// True when some configured index lists the node of the address (its point
// taken as 0).
bool IsListed(NodeAddress address);

}  // namespace listgate

#endif  // LISTGATE_FEATURE_SCREENING_H
