/*
 * Derives from a module's answer what becomes of the message and how each end is shown, then puts
 * both into words. Decide works out the verdicts and the disposition separately, so a held message
 * still gets its disposition from the notices and action bits. DescribeOutcome relies on the
 * combinations Decide makes.
 */
#include "modulehost/decision.h"

#include "fidonet/address.h"

namespace listgate::modulehost {

Decision Decide(const ModuleAnswer& answer) {
  Decision decision;
  const std::uint32_t action = answer.action;
  decision.noticeStored = answer.noticesStored > 0;
  decision.returnNotice = (action & ACTION_DEST_UNLISTED) != 0;
  decision.flagged = (action & ACTION_UNLISTED) != 0;

  if ((answer.original.attr & ATTR_HOLD_FOR_PICKUP) != 0) {
    decision.orig = decision.dest = Verdict::kNotScreened;
  } else {
    const bool destUnlisted = (action & ACTION_DEST_UNLISTED) != 0;
    const bool anyUnlisted = (action & ACTION_UNLISTED) != 0;
    decision.dest = destUnlisted ? Verdict::kUnlisted : Verdict::kListed;
    // A stored notice clears the sender when the destination flag is set: both flags with a notice
    // give dest unlisted, orig listed; both without one give two unlisted ends; ACTION_UNLISTED
    // alone gives orig unlisted, dest listed.
    decision.orig = anyUnlisted && (!destUnlisted || !decision.noticeStored) ? Verdict::kUnlisted : Verdict::kListed;
  }

  // The order decides: one failed notice outweighs a stored one and any action bit, and a kill
  // outweighs a rewrite.
  if (answer.noticesFailed > 0) {
    decision.disposition = Disposition::kRetryNextRun;
  } else if ((action & ACTION_KILL) != 0) {
    decision.disposition = decision.noticeStored ? Disposition::kDelete : Disposition::kRefuseDelete;
  } else if ((action & ACTION_REWRITE) != 0) {
    decision.disposition = Disposition::kRewrite;
    decision.readdressed = answer.changed.dest.point != answer.original.dest.point;
  } else {
    decision.disposition = Disposition::kKeep;
  }
  return decision;
}

std::string DescribeOutcome(const Decision& decision, const MessageHeader& changed) {
  const std::string notice =
      decision.noticeStored ? (decision.returnNotice ? "return notice" : "forward notice") : std::string();
  switch (decision.disposition) {
    case Disposition::kRetryNextRun:
      return "notice failed; keep";
    case Disposition::kRefuseDelete:
      return "keep (delete without notice refused)";
    case Disposition::kDelete:
      // Decide gives kDelete only with a stored notice, so the text before the semicolon is not
      // empty.
      return notice + "; delete";
    case Disposition::kRewrite: {
      const std::string change =
          decision.readdressed ? "readdress to " + fidonet::AddressText(changed.dest) : std::string("mark Sent+Orphan");
      return notice.empty() ? change : notice + "; " + change;
    }
    case Disposition::kKeep:
      break;
  }
  // A stored notice is named first, even for a held message; "held" in turn comes before
  // "flagged".
  if (!notice.empty()) return notice + "; keep";
  if (decision.orig == Verdict::kNotScreened) return "keep (held, not screened)";
  return decision.flagged ? "keep (flagged)" : "keep";
}

std::string_view VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kListed:
      return "listed";
    case Verdict::kUnlisted:
      return "UNLISTED";
    case Verdict::kNotScreened:
      break;
  }
  return "-";
}

}  // namespace listgate::modulehost
