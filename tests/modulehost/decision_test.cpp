// What the Host does with a message, for every shape of answer a module can
// give: a table, since the decision is a plain function of the answer.
#include <gtest/gtest.h>

#include "modulehost/decision.h"

namespace listgate::modulehost {
namespace {

// Each row is turned into a ModuleAnswer by hand, passed to Decide, and the resulting Decision is
// then worded by DescribeOutcome, so no area, module or file is involved. With one notice stored,
// these two bits read as a return notice: sender listed, destination not. With none stored, the
// same bits mean both are unlisted.
constexpr std::uint32_t kReturned = ACTION_DEST_UNLISTED | ACTION_UNLISTED;
// Without the destination bit, a stored notice counts as a forward notice: sender unlisted,
// destination listed.
constexpr std::uint32_t kForwarded = ACTION_UNLISTED;

struct Case {
  const char* name;
  std::uint32_t action;
  // The count decides whether ACTION_KILL is honoured: with one notice stored the message is
  // deleted, with none the delete is refused and the message kept.
  int stored;
  // One failure gives kRetryNextRun even beside a stored notice and ACTION_KILL, so the message is
  // not deleted while a notice is still owed.
  int failed;
  std::uint16_t attr;          // of the original header
  // 0 stands for mail readdressed to the boss: 2:250/3.9 becomes 2:250/3.
  std::uint16_t changedPoint;  // the destination point the module left (the original's is 9)
  Disposition disposition;
  Verdict orig, dest;
  const char* words;
};

TEST(DecisionTest, EveryAnswerHasOneDisposition) {
  const Case cases[] = {
      {"both listed", 0, 0, 0, ATTR_LOCAL, 9, Disposition::kKeep, Verdict::kListed, Verdict::kListed, "keep"},
      {"the Host's own value kept", ACTION_KILL, 0, 0, 0, 9, Disposition::kRefuseDelete, Verdict::kListed,
       Verdict::kListed, "keep (delete without notice refused)"},
      {"both unlisted", kReturned, 0, 0, 0, 9, Disposition::kKeep, Verdict::kUnlisted, Verdict::kUnlisted,
       "keep (flagged)"},
      {"return notice", kReturned | ACTION_REWRITE, 1, 0, 0, 9, Disposition::kRewrite, Verdict::kListed,
       Verdict::kUnlisted, "return notice; mark Sent+Orphan"},
      {"return notice, Kill", kReturned | ACTION_KILL, 1, 0, 0, 9, Disposition::kDelete, Verdict::kListed,
       Verdict::kUnlisted, "return notice; delete"},
      {"forward notice", kForwarded | ACTION_REWRITE, 1, 0, 0, 9, Disposition::kRewrite, Verdict::kUnlisted,
       Verdict::kListed, "forward notice; mark Sent+Orphan"},
      {"forward notice, Kill", kForwarded | ACTION_KILL, 1, 0, 0, 9, Disposition::kDelete, Verdict::kUnlisted,
       Verdict::kListed, "forward notice; delete"},
      {"readdressed", ACTION_REWRITE, 0, 0, ATTR_CRASH, 0, Disposition::kRewrite, Verdict::kListed, Verdict::kListed,
       "readdress to 2:250/3"},
      {"a notice that failed", kReturned | ACTION_REWRITE, 0, 1, 0, 9, Disposition::kRetryNextRun, Verdict::kUnlisted,
       Verdict::kUnlisted, "notice failed; keep"},
      {"a failure outweighs a stored notice", kForwarded | ACTION_KILL, 1, 1, 0, 9, Disposition::kRetryNextRun,
       Verdict::kUnlisted, Verdict::kListed, "notice failed; keep"},
      {"a notice without action bits", 0, 1, 0, 0, 9, Disposition::kKeep, Verdict::kListed, Verdict::kListed,
       "forward notice; keep"},
      {"held", 0, 0, 0, ATTR_HOLD_FOR_PICKUP, 9, Disposition::kKeep, Verdict::kNotScreened, Verdict::kNotScreened,
       "keep (held, not screened)"},
  };
  for (const Case& c : cases) {
    ModuleAnswer answer;
    answer.action = c.action;
    answer.noticesStored = c.stored;
    answer.noticesFailed = c.failed;
    answer.original.attr = c.attr;
    answer.original.dest = NodeAddress{2, 250, 3, 9};
    // Copied only once the original is complete, so the point set next is the sole difference
    // between the two headers.
    answer.changed = answer.original;
    answer.changed.dest.point = c.changedPoint;
    const Decision decision = Decide(answer);
    EXPECT_EQ(decision.disposition, c.disposition) << c.name;
    EXPECT_EQ(VerdictText(decision.orig), VerdictText(c.orig)) << c.name;
    EXPECT_EQ(VerdictText(decision.dest), VerdictText(c.dest)) << c.name;
    // Takes the changed header because the readdress wording names the new destination, not the
    // original one.
    EXPECT_EQ(DescribeOutcome(decision, answer.changed), c.words) << c.name;
  }
}

}  // namespace
}  // namespace listgate::modulehost
