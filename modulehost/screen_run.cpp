#include "modulehost/screen_run.h"

#include <cstring>
#include <vector>

#include "fidonet/address.h"
#include "fidonet/ascii.h"
#include "modulehost/decision.h"
#include "modulehost/module_area.h"
#include "modulehost/module_log.h"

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
// routed into ours, and FEATURETERM exactly once on every way out.
class ModuleSession {
 public:
  ModuleSession(FeatureModule& module, LogFile& log) : module_(module), route_(log) {
    InitBlock init{};
    init.log = &ModuleLogRoute::Line;
    module_.init(&init);
    featureName_ = FeatureNameOf(init);
  }
  ~ModuleSession() { End(); }
  ModuleSession(const ModuleSession&) = delete;
  ModuleSession& operator=(const ModuleSession&) = delete;

  void End() {
    if (ended_) return;
    ended_ = true;
    module_.term(nullptr);
  }
  const std::string& featureName() const { return featureName_; }

 private:
  FeatureModule& module_;
  ModuleLogRoute route_;
  std::string featureName_;
  bool ended_ = false;
};

class Run {
 public:
  Run(const HostConfig& config, FeatureModule& module, Area& area, LogFile& log, const ScreenOptions& options)
      : config_(config), module_(module), area_(area), log_(log), options_(options),
        moduleArea_(options.dryRun ? nullptr : &area, log) {}

  ScreenSummary Go() {
    log_.Write('+', std::string("begin, listgate screen ") + (options_.dryRun ? "(dry run) " : "") + "with " +
                        module_.path());
    {
      ModuleSession session(module_, log_);
      Configure(session.featureName());
      std::string reason;
      if (!area_.Open(options_.dryRun, reason) || !area_.Snapshot(count_, reason)) throw RunError(reason);
      for (std::size_t index = 0; index < count_; ++index) {
        log_.Hold();
        ScreenOne(index);
        log_.Flush();
      }
    }
    if (!options_.dryRun) area_.Finish();
    log_.Write('+', "end, " + SummaryLine(summary_, options_.dryRun));
    return std::move(summary_);
  }

 private:
  // Every line that is not the Host's must be the module's; all are checked
  // before the first is handed over.
  void Configure(const std::string& featureName) {
    if (featureName.empty()) throw RunError(module_.path() + ": the module reported no feature name");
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
      if (module_.config(&block) != CONFIG_ACCEPTED) {
        throw RunError(Where(line) + ": unknown keyword \"" + line.words[0] +
                       (line.words.size() > 1 ? " " + line.words[1] : std::string()) + "\"");
      }
    }
  }

  void ScreenOne(std::size_t index) {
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
    const ModuleAnswer answer = Ask(message);
    ++summary_.screened;
    summary_.notices += answer.noticesStored;
    const Decision decision = Decide(answer);
    LogUnlisted(message.name, answer.original, decision);
    std::string outcome = CarryOut(index, message, answer, decision);
    if (options_.dryRun) summary_.rows.push_back(Row(message, answer.original, decision, std::move(outcome)));
  }

  // Hands the message to the module; its text goes in a buffer of its own,
  // which the module may change.
  ModuleAnswer Ask(const AreaMessage& message) {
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
    moduleArea_.BeginMessage();
    module_.netmail(&block);
    const ModuleArea::Outcome notices = moduleArea_.EndMessage();
    answer.action = block.action;
    answer.changed = header;
    answer.noticesStored = notices.stored;
    answer.noticesFailed = notices.failed;
    return answer;
  }

  // Does what the decision says; answers what happened (or would), in words.
  std::string CarryOut(std::size_t index, const AreaMessage& message, const ModuleAnswer& answer,
                       const Decision& decision) {
    const std::string& name = message.name;
    std::string what = DescribeOutcome(decision, answer.changed);
    std::string reason;
    switch (decision.disposition) {
      case Disposition::kRetryNextRun:
        ++summary_.failed;
        log_.Write('!', name + ": its notice could not be stored; the message is left as it was and will be "
                               "screened again");
        return what;
      case Disposition::kRefuseDelete:
        ++summary_.failed;
        log_.Write('!', name + ": asked to delete it without a notice; kept");
        return what;
      case Disposition::kDelete:
        if (!options_.dryRun) {
          if (!area_.Delete(index, message, reason)) {
            ++summary_.failed;
            // Not remembered: the next run screens it again (and may send a
            // second notice) rather than leave it for the tosser to send.
            log_.Write('!', name + ": cannot delete it: " + reason + "; screened again next run");
            return what + " failed";
          }
          log_.Write('+', name + " deleted");
        }
        ++summary_.deleted;
        return what;
      case Disposition::kRewrite:
        if (!options_.dryRun) {
          if (!area_.Rewrite(index, message, answer.changed, reason)) {
            ++summary_.failed;
            log_.Write('!', name + ": cannot rewrite it: " + reason + "; left as it was, screened again next run");
            return what + " failed";
          }
          log_.Write('+', name + " rewritten: " + what);
        }
        ++summary_.rewritten;
        return what;
      case Disposition::kKeep:
        // Handed over once, held mail included: the module passes held mail
        // by on purpose (it waits for its own recipient), and a tosser's
        // later change of attributes does not make a message new.
        if (!options_.dryRun) Remember(message, decision.noticeStored);
        return what;
    }
    return what;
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

  void Remember(const AreaMessage& message, bool now) {
    std::string reason;
    if (!area_.Remember(message, now, reason)) {
      log_.Write('!', message.name + ": cannot note it as screened: " + reason);
    }
  }

  const HostConfig& config_;
  FeatureModule& module_;
  Area& area_;
  LogFile& log_;
  const ScreenOptions& options_;
  ModuleArea moduleArea_;
  std::size_t count_ = 0;
  ScreenSummary summary_;
};

}  // namespace

ScreenSummary RunScreen(const HostConfig& config, FeatureModule& module, Area& area, LogFile& log,
                        const ScreenOptions& options) {
  return Run(config, module, area, log, options).Go();
}

}  // namespace listgate::modulehost
