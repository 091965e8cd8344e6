#include "modulehost/screen_run.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

#include "fidonet/address.h"
#include "fidonet/ascii.h"
#include "modulehost/decision.h"
#include "modulehost/module_area.h"
#include "modulehost/module_log.h"
#include "modulehost/module_output.h"
#include "modulehost/nodelist_check.h"

namespace listgate::modulehost {
namespace {

using fidonet::AddressText;

std::string Party(const char* name, std::size_t width, const NodeAddress& address) {
  return std::string(name, strnlen(name, width)) + " " + AddressText(address);
}

std::string FeatureNameOf(const InitBlock& block) {
  return std::string(block.featureName, strnlen(block.featureName, sizeof block.featureName));
}

std::string Where(const FeatureLine& line) { return line.file + ":" + std::to_string(line.line); }

// The module for the length of a run: FEATUREINIT at the start, its log
// routed into ours, its standard output too, and FEATURETERM exactly once on
// every way out.
class ModuleSession {
 public:
  ModuleSession(FeatureModule& module, LogFile& log, bool echo) : module_(module), route_(log), output_(log, echo) {
    InitBlock init{};
    init.log = &ModuleLogRoute::Line;
    module_.init(&init);
    output_.Drain();  // the banner, right below the run's first line
    featureName_ = FeatureNameOf(init);
  }
  ~ModuleSession() { End(); }
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  void End() {
    if (ended_) return;
    ended_ = true;
    module_.term(nullptr);
    output_.Drain();
  }
  const std::string& featureName() const { return featureName_; }
  ModuleLogRoute& route() { return route_; }

 private:
  FeatureModule& module_;
  ModuleLogRoute route_;
  ModuleOutput output_;
  std::string featureName_;
  bool ended_ = false;
};

// How much the run stages before the area commits it: enough that the few
// syncs of a batch are shared by thousands of messages, little enough to
// bound memory (what is staged is held in memory: messages, notices, log).
constexpr std::size_t kBatchChanges = 10000;
constexpr std::size_t kBatchBytes = 32u * 1024 * 1024;
// More than a message's held log lines take (two address lines and an
// outcome, about 150 bytes) but for a few.
constexpr std::size_t kHeldBytesPerMessage = 256;
// How much of a batch's log is written at once.
constexpr std::size_t kLogPiece = std::size_t{64} << 10;

class Run {
 public:
  Run(const HostConfig& config, FeatureModule& module, Area& area, LogFile& log, const ScreenOptions& options)
      : config_(config),
        module_(module),
        area_(area),
        log_(log),
        options_(options),
        moduleArea_(area.MaxNoticeSize()) {}

  ScreenSummary Go() {
    log_.Write('+', std::string("begin, listgate screen ") + (options_.dryRun ? "(dry run) " : "") + "with " +
                        module_.path());
    {
      ModuleSession session(module_, log_, options_.verbose);
      Configure(session);
      std::string reason;
      if (!area_.Open(options_.dryRun, reason) || !area_.Snapshot(count_, reason)) throw RunError(reason);
      // A batch's messages wait in one list, reserved rather than grown:
      // each growth would move every message waiting so far.
      if (!options_.dryRun) waiting_.reserve(std::min(count_, kBatchChanges));
      ReserveHeldLines();
      for (std::size_t index = 0; index < count_; ++index) {
        log_.Hold();
        ScreenOne(index);
        if (options_.dryRun) {
          log_.Flush();
        } else {
          waiting_.push_back(Waiting{log_.HeldBytes(), std::move(staged_), std::move(stagedWords_)});
          if (Due()) {
            Commit();
            ReserveHeldLines();
          }
        }
      }
      if (!options_.dryRun) Commit();
    }
    log_.Flush();
    if (!options_.dryRun) summary_.failed += area_.EndRun();
    log_.Write('+', "end, " + SummaryLine(summary_, options_.dryRun));
    return std::move(summary_);
  }

 private:
  // A message of the batch, and what is known of its change. Its log lines
  // stay held until the change is carried out, in one piece for the whole
  // batch, and end at linesEnd.
  struct Waiting {
    std::size_t linesEnd;
    std::optional<Change> change;
    std::string words;  // the outcome, in the words of the log
  };

  // Every line that is not the Host's must be the module's; all are checked
  // before the first is handed over.
  void Configure(ModuleSession& session) {
    const std::string& featureName = session.featureName();
    if (featureName.empty()) throw RunError(module_.path() + ": the module reported no feature name");
    try {
      CheckNodelistLines(config_, featureName);
    } catch (const ConfigError& error) {
      throw RunError(error.what());
    }
    for (const FeatureLine& line : config_.featureLines) {
      if (!fidonet::EqualsIgnoringCase(line.words[0], featureName)) {
        throw RunError(Where(line) + ": unknown keyword \"" + line.words[0] + "\"");
      }
    }
    for (const FeatureLine& line : config_.featureLines) {
      std::vector<std::string> words = line.words;
      std::vector<char*> pointers;
      for (std::string& word : words) pointers.push_back(word.data());
      static char empty[1] = "";
      pointers.push_back(empty);
      ConfigBlock block{};
      block.words = pointers.data();
      session.route().Forget();
      if (module_.config(&block) != CONFIG_ACCEPTED) {
        // The module answers only "not taken"; the line it logged meanwhile
        // says whether the keyword or its value was wrong.
        std::string text;
        for (const std::string& word : line.words) text += (text.empty() ? "" : " ") + word;
        const std::string reason = session.route().LastText();
        throw RunError(Where(line) + ": the module does not take \"" + text + "\"" +
                       (reason.empty() ? std::string(" (it gave no reason)") : ": " + reason));
      }
    }
  }

  bool IsOurs(const NodeAddress& address) const {
    for (const NodeAddress& ours : config_.addresses) {
      if (ours.zone == address.zone && ours.net == address.net && ours.node == address.node &&
          ours.point == address.point) {
        return true;
      }
    }
    return false;
  }

  // A notice to one of our own addresses (a return notice for mail the
  // sysop wrote, a forward notice for mail to us) has arrived where it was
  // going: stored as a tosser stores netmail it imported for us, Sent and not
  // Local (nor KillSent), so that no scan sends it out. A Local one would be
  // exported by the tosser's scan to ourselves and imported again: every
  // such notice twice.
  void DeliverHereWhenOurs(Notice& notice) const {
    if (!IsOurs(notice.header.dest)) return;
    notice.header.attr = (notice.header.attr | ATTR_SENT) & ~(ATTR_LOCAL | ATTR_KILL_SENT);
  }

  // A message that has left already, or that screening marked: handing it to
  // the module again could only bounce it a second time. Sent with Orphan is
  // the mark screening leaves; Sent alone is mail that went out, unless it is
  // addressed to us, as a tosser stores every netmail it imports for us.
  bool PassedAlready(const MessageHeader& header) const {
    if ((header.attr & ATTR_SENT) == 0) return false;
    return (header.attr & ATTR_ORPHAN) != 0 || !IsOurs(header.dest);
  }

  void ScreenOne(std::size_t index) {
    staged_.reset();
    stagedWords_.clear();
    AreaMessage message;
    std::string reason;
    if (!area_.Read(index, message, reason)) {
      ++summary_.damaged;
      log_.Write('!', message.name + ": " + reason + "; left as it is");
      return;
    }
    if (area_.WasScreened(message)) {
      ++summary_.seenBefore;
      return;
    }
    if (PassedAlready(message.header)) {
      ++summary_.passedAlready;
      return;
    }
    ModuleArea::Outcome notices;
    const ModuleAnswer answer = Ask(message, notices);
    ++summary_.screened;
    const Decision decision = Decide(answer);
    LogUnlisted(message.name, answer.original, decision);
    if (!notices.textLeftOut.empty() && answer.noticesStored > 0) {
      log_.Write('!', message.name + ": its notice leaves the text out, as HeaderOnly does (" + notices.textLeftOut +
                          ")");
    }
    std::string outcome = DescribeOutcome(decision, answer.changed);
    if (options_.dryRun) {
      summary_.notices += answer.noticesStored;
      CountDryRun(decision);
      summary_.rows.push_back(Row(message, answer.original, decision, outcome));
      return;
    }
    switch (decision.disposition) {
      case Disposition::kRetryNextRun:
        ++summary_.failed;
        log_.Write('!', message.name + ": its notice could not be stored" +
                            (notices.failure.empty() ? std::string() : " (" + notices.failure + ")") +
                            "; the message is left as it was and will be screened again");
        return;
      case Disposition::kRefuseDelete:
        ++summary_.failed;
        log_.Write('!', message.name + ": asked to delete it without a notice; kept");
        return;
      case Disposition::kDelete:
      case Disposition::kRewrite:
      case Disposition::kKeep:
        break;
    }
    Change change;
    change.index = index;
    change.name = message.name;
    change.fingerprint = message.fingerprint;
    change.notices = std::move(notices.notices);
    change.action = decision.disposition == Disposition::kDelete    ? Action::kDelete
                    : decision.disposition == Disposition::kRewrite ? Action::kRewrite
                                                                     : Action::kKeep;
    change.attr = answer.changed.attr;
    change.destPoint = answer.changed.dest.point;
    for (Notice& notice : change.notices) DeliverHereWhenOurs(notice);
    // The log needs the name, the action and the notices' headers; the area
    // takes the texts, moved rather than copied (they are most of a batch).
    Change logged;
    logged.name = change.name;
    logged.action = change.action;
    for (const Notice& notice : change.notices) logged.notices.push_back(Notice{notice.header, {}});
    area_.Stage(std::move(change));
    staged_ = std::move(logged);
    stagedWords_ = std::move(outcome);
    ++stagedCount_;
  }

  // Hands the message to the module; its text goes in a buffer of its own,
  // which the module may change.
  ModuleAnswer Ask(const AreaMessage& message, ModuleArea::Outcome& notices) {
    ModuleAnswer answer;
    answer.original = message.header;
    MessageHeader header = message.header;
    std::vector<char> text(message.text.begin(), message.text.end());
    text.push_back('\0');

    NetmailBlock block{};
    block.action = 0;
    block.area = moduleArea_.handle();
    block.header = &header;
    block.text = text.data();
    block.ourAddress = config_.addresses.front();
    moduleArea_.BeginMessage(message.text);
    module_.netmail(&block);
    notices = moduleArea_.EndMessage();
    answer.action = block.action;
    answer.changed = header;
    answer.noticesStored = static_cast<int>(notices.notices.size());
    answer.noticesFailed = notices.failed;
    return answer;
  }

  void CountDryRun(const Decision& decision) {
    switch (decision.disposition) {
      case Disposition::kRetryNextRun:
      case Disposition::kRefuseDelete:
        ++summary_.failed;
        break;
      case Disposition::kDelete:
        ++summary_.deleted;
        break;
      case Disposition::kRewrite:
        ++summary_.rewritten;
        break;
      case Disposition::kKeep:
        break;
    }
  }

  // A batch's log lines are held until it is carried out: their room is
  // made generously at once, since room never written to costs no memory.
  void ReserveHeldLines() {
    if (!options_.dryRun) log_.ReserveHeld(std::min(count_, kBatchChanges) * kHeldBytesPerMessage);
  }

  bool Due() const { return stagedCount_ >= kBatchChanges || area_.StagedBytes() >= kBatchBytes; }

  // Has the area carry out what is staged, then writes the held log lines of
  // each message followed by what became of it.
  void Commit() {
    // Taken first: what the area logs while it commits stays held, for later.
    const std::string held = log_.TakeHeld();
    const std::vector<ChangeResult> results = area_.Commit();
    std::size_t next = 0, from = 0;
    // Written a piece at a time, each of whole messages' lines.
    std::string lines;
    lines.reserve(2 * kLogPiece);
    for (Waiting& waiting : waiting_) {
      lines.append(held, from, waiting.linesEnd - from);
      from = waiting.linesEnd;
      if (waiting.change) {
        const ChangeResult result = next < results.size() ? results[next] : ChangeResult{{}, false, "not carried out"};
        ++next;
        Report(*waiting.change, waiting.words, result, lines);
      }
      if (lines.size() >= kLogPiece) {
        log_.WriteFormatted(lines);
        lines.clear();
      }
    }
    lines.append(held, from);  // lines of no message (with none waiting, all of them)
    log_.WriteFormatted(lines);
    waiting_.clear();
    stagedCount_ = 0;
  }

  void Report(const Change& change, const std::string& words, const ChangeResult& result, std::string& lines) {
    const std::time_t now = std::time(nullptr);
    for (std::size_t i = 0; i < result.noticeNames.size(); ++i) {
      const std::string to =
          i < change.notices.size() ? " to " + AddressText(change.notices[i].header.dest) : std::string();
      lines += FormatLogLine("+notice " + result.noticeNames[i] + to + " stored", now);
    }
    summary_.notices += static_cast<int>(result.noticeNames.size());
    if (!result.done) {
      ++summary_.failed;
      lines += FormatLogLine("!" + change.name + ": " + result.failure, now);
      return;
    }
    if (change.action == Action::kDelete) {
      ++summary_.deleted;
      lines += FormatLogLine("+" + change.name + " deleted", now);
    } else if (change.action == Action::kRewrite) {
      ++summary_.rewritten;
      lines += FormatLogLine("+" + change.name + " rewritten: " + words, now);
    }
  }

  // The unlisted ends, in the log: which end of the message no index lists.
  void LogUnlisted(const std::string& name, const MessageHeader& original, const Decision& decision) {
    if (!decision.flagged) return;
    const bool orig = decision.orig == Verdict::kUnlisted, dest = decision.dest == Verdict::kUnlisted;
    const std::string which = orig && dest ? "both ends" : orig ? "sender" : "recipient";
    log_.Write('*', name + ": " + which + " unlisted (from " + AddressText(original.orig) + " to " +
                        AddressText(original.dest) + ")");
  }

  static DryRunRow Row(const AreaMessage& message, const MessageHeader& original, const Decision& decision,
                       std::string outcome) {
    DryRunRow row;
    row.message = message.name;
    row.from = Party(original.from, sizeof original.from, original.orig);
    row.to = Party(original.to, sizeof original.to, original.dest);
    row.origVerdict = VerdictText(decision.orig);
    row.destVerdict = VerdictText(decision.dest);
    row.outcome = std::move(outcome);
    return row;
  }

  const HostConfig& config_;
  FeatureModule& module_;
  Area& area_;
  LogFile& log_;
  const ScreenOptions& options_;
  ModuleArea moduleArea_;
  std::size_t count_ = 0;
  std::optional<Change> staged_;  // the change of the message screened last, if it staged one
  std::string stagedWords_;
  std::size_t stagedCount_ = 0;
  std::vector<Waiting> waiting_;
  ScreenSummary summary_;
};

}  // namespace

ScreenSummary RunScreen(const HostConfig& config, FeatureModule& module, Area& area, LogFile& log,
                        const ScreenOptions& options) {
  return Run(config, module, area, log, options).Go();
}

}  // namespace listgate::modulehost
