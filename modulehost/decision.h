// What the Host does with a message once the module has answered: a plain
// function of the answer (the action bits, the header as the module left it,
// the notices it stored), so that any module of the interface is served the
// same way and the rules read as a table. The doing is the run's.
#ifndef LISTGATE_MODULEHOST_DECISION_H
#define LISTGATE_MODULEHOST_DECISION_H

#include <cstdint>
#include <string>
#include <string_view>

#include "moduleapi/records.h"

namespace listgate::modulehost {

// The module's answer for one message.
struct ModuleAnswer {
  std::uint32_t action = 0;      // the action bits it left in the NetmailBlock
  MessageHeader original{};      // the header as it was handed over
  MessageHeader changed{};       // the header as the module left it
  int noticesStored = 0;         // notices opened, written and closed
  int noticesFailed = 0;         // notices opened but not stored
};

enum class Disposition {
  kKeep,           // leave the message as it is: it has been screened
  kRetryNextRun,   // a notice was not stored: leave the message exactly as it was, screen it again next run
  kRefuseDelete,   // asked to delete it without a stored notice: keep it, screen it again next run
  kDelete,         // its notice is stored: delete it
  kRewrite,        // keep the changed attribute word and destination point
};

// What the answer says of one end of the message.
enum class Verdict { kListed, kUnlisted, kNotScreened };

struct Decision {
  Disposition disposition = Disposition::kKeep;
  bool noticeStored = false;
  bool returnNotice = false;   // the stored notice goes back to the sender; otherwise on to the recipient
  bool readdressed = false;    // the rewrite changes the destination point
  bool flagged = false;        // the module flagged an end as unlisted
  Verdict orig = Verdict::kListed;
  Verdict dest = Verdict::kListed;
};

// The decision for one answer. The verdicts come from the unlisted bits: a
// destination flag with a stored notice is a return notice (the sender is
// listed), without one both ends are unlisted; the unlisted flag alone is a
// forward notice. A held message is not screened at all.
Decision Decide(const ModuleAnswer& answer);

// What happens, in the words of the dry-run table and the log, e.g.
// "return notice; mark Sent+Orphan" or "readdress to 2:250/3".
std::string DescribeOutcome(const Decision& decision, const MessageHeader& changed);

// "listed", "UNLISTED" or "-".
std::string_view VerdictText(Verdict verdict);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_DECISION_H
