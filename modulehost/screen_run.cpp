#include "modulehost/screen_run.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <tuple>

#include "modulehost/module_area.h"
#include "fidonet/address.h"
#include "fidonet/ascii.h"
#include "msgarea/message_file.h"
#include "msgarea/netmail_area.h"
#include "msgarea/screened_record.h"

namespace listgate::modulehost {
namespace {

using fidonet::AddressText;

// What the module logged about the message in hand: its listed/UNLISTED
// lines. The LogFunction is a plain C function, so the live run is global.
struct LogRoute {
  LogFile* log = nullptr;
  std::string origVerdict, destVerdict;
};
LogRoute gRoute;

std::int32_t ModuleLog(const char* line) {
  if (line == nullptr || gRoute.log == nullptr) return 0;
  const std::string_view text(line, strnlen(line, 4096));
  gRoute.log->Write(text);
  for (const std::string_view verdict : {"listed", "UNLISTED"}) {
    if (text.size() < 1 + verdict.size() + 1 || text[0] != '@' || text.substr(1, verdict.size()) != verdict) continue;
    const std::string_view rest = text.substr(1 + verdict.size());
    if (rest.rfind(" orig address", 0) == 0) gRoute.origVerdict = verdict;
    if (rest.rfind(" dest address", 0) == 0) gRoute.destVerdict = verdict;
  }
  return 0;
}

std::string Party(const char* name, std::size_t width, const NodeAddress& address) {
  return std::string(name, strnlen(name, width)) + " " + AddressText(address);
}

std::string FeatureNameOf(const InitBlock& block) {
  return std::string(block.featureName, strnlen(block.featureName, sizeof block.featureName));
}

class Run {
 public:
  Run(const HostConfig& config, FeatureModule& module, files::FileSystem& files, LogFile& log,
      const ScreenOptions& options)
      : config_(config), module_(module), files_(files), log_(log), options_(options),
        area_(config.netmailDirectory, files),
        record_(config.netmailDirectory + "/" + msgarea::kScreenedRecordName, files),
        hostArea_(options.dryRun ? nullptr : &area_, options.dryRun ? nullptr : &record_, log) {}

  ScreenSummary Go() {
    gRoute = LogRoute{&log_, {}, {}};
    log_.Write('+', std::string("begin, listgate screen ") + (options_.dryRun ? "(dry run) " : "") + "with " +
                        module_.path());
    InitBlock init{};
    init.log = &ModuleLog;
    module_.init(&init);
    featureName_ = FeatureNameOf(init);
    try {
      Configure();
      Prepare();
    } catch (const RunError&) {
      module_.term(nullptr);
      gRoute = LogRoute{};
      throw;
    }
    for (const msgarea::AreaEntry& entry : snapshot_) {
      log_.Hold();
      ScreenOne(entry);
      log_.Flush();
    }
    module_.term(nullptr);
    gRoute = LogRoute{};
    if (!options_.dryRun) {
      if (const int error = area_.Sync(); error != 0) {
        log_.Write('!', std::string("cannot sync the netmail directory: ") + std::strerror(error));
      }
      const int error = record_.Compact([this](const std::string& name) {
        struct stat status {};
        return ::stat(area_.PathOf(name).c_str(), &status) == 0;
      });
      if (error != 0) log_.Write('!', std::string("cannot rewrite the record of screened messages: ") + std::strerror(error));
    }
    log_.Write('+', "end, " + SummaryLine(summary_, options_.dryRun));
    return std::move(summary_);
  }

 private:
  // Every line that is not the Host's must be the module's; all are checked
  // before the first is handed over.
  void Configure() {
    if (featureName_.empty()) throw RunError(module_.path() + ": the module reported no feature name");
    for (const FeatureLine& line : config_.featureLines) {
      if (!fidonet::EqualsIgnoringCase(line.words[0], featureName_)) {
        throw RunError(line.file + ":" + std::to_string(line.line) + ": unknown keyword \"" + line.words[0] + "\"");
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
        throw RunError(line.file + ":" + std::to_string(line.line) + ": unknown keyword \"" + line.words[0] +
                       (line.words.size() > 1 ? " " + line.words[1] : std::string()) + "\"");
      }
    }
  }

  void Prepare() {
    std::string reason;
    if (!area_.Lock(reason)) throw RunError(reason);
    if (!options_.dryRun) {
      if (const int bad = record_.Load(); bad != 0) {
        log_.Write('!', std::to_string(bad) + " unreadable lines in the record of screened messages skipped");
      }
    } else {
      record_.Load();
    }
    // A dry run leaves even a killed run's temporary files where they are.
    if (!area_.TakeSnapshot(snapshot_, reason, !options_.dryRun)) throw RunError(reason);
  }

  void ScreenOne(const msgarea::AreaEntry& entry) {
    msgarea::StoredMessage stored;
    msgarea::FileFacts facts;
    std::string reason;
    if (!area_.Read(entry, stored, facts, reason)) {
      ++summary_.damaged;
      log_.Write('!', entry.name + ": " + reason + "; left as it is");
      return;
    }
    const std::uint64_t fingerprint = msgarea::Fingerprint(stored);
    if (record_.WasScreened(entry.name, fingerprint)) {
      ++summary_.seenBefore;
      return;
    }
    MessageHeader header = msgarea::ModuleHeaderOf(stored, config_.addresses.front().zone, facts.modified);
    const MessageHeader original = header;
    std::vector<char> text(stored.text.begin(), stored.text.end());
    text.push_back('\0');

    NetmailBlock block{};
    block.action = 0;
    block.area = hostArea_.handle();
    block.header = &header;
    block.text = text.data();
    block.ourAddress = config_.addresses.front();
    gRoute.origVerdict.clear();
    gRoute.destVerdict.clear();
    hostArea_.BeginMessage();
    module_.netmail(&block);
    const ModuleArea::Outcome notices = hostArea_.EndMessage();
    ++summary_.screened;
    summary_.notices += notices.stored;
    const std::uint32_t action = block.action;

    std::string outcome = Act(entry, stored, facts, original, header, action, notices);
    if (options_.dryRun) summary_.rows.push_back(Row(entry, original, header, action, notices, std::move(outcome)));
  }

  // Carries out the module's answer; returns what happened (or would), in words.
  std::string Act(const msgarea::AreaEntry& entry, const msgarea::StoredMessage& stored,
                  const msgarea::FileFacts& facts, const MessageHeader& original, const MessageHeader& changed,
                  std::uint32_t action, const ModuleArea::Outcome& notices) {
    const std::string& name = entry.name;
    LogUnlisted(name, original, action, notices.stored > 0);
    if (notices.failed > 0) {
      ++summary_.failed;
      log_.Write('!', name + ": its notice could not be stored; the message is left as it was and will be "
                             "screened again");
      return "notice failed; keep";
    }
    const std::string noticeWords = NoticeWords(action, notices.stored);
    if ((action & ACTION_KILL) != 0) {
      if (notices.stored == 0) {
        ++summary_.failed;
        log_.Write('!', name + ": asked to delete it without a notice; kept");
        return "keep (delete without notice refused)";
      }
      if (!options_.dryRun) {
        if (const int error = area_.Remove(entry); error != 0) {
          ++summary_.failed;
          // Not remembered: the next run screens it again (and may send a
          // second notice) rather than leave it for the tosser to send.
          log_.Write('!', name + ": cannot delete it: " + std::strerror(error) + "; screened again next run");
          return noticeWords + "; delete failed";
        }
        log_.Write('+', name + " deleted");
      }
      ++summary_.deleted;
      return noticeWords + "; delete";
    }
    if ((action & ACTION_REWRITE) != 0) {
      const msgarea::StoredMessage rewritten = msgarea::RewriteStored(stored, changed.attr, changed.dest.point);
      std::string what = noticeWords.empty() ? std::string() : noticeWords + "; ";
      if (changed.dest.point != original.dest.point) {
        what += "readdress to " + AddressText(changed.dest);
      } else {
        what += "mark Sent+Orphan";
      }
      if (!options_.dryRun) {
        if (const int error = area_.Replace(entry, rewritten, facts.mode); error != 0) {
          ++summary_.failed;
          log_.Write('!', name + ": cannot rewrite it: " + std::strerror(error) +
                              "; left as it was, screened again next run");
          return what + " failed";
        }
        log_.Write('+', name + " rewritten: " + what);
        Remember(name, msgarea::Fingerprint(rewritten));
      }
      ++summary_.rewritten;
      return what;
    }
    // Handed over once, held mail included: the module passes held mail by
    // on purpose (it waits for its own recipient), and a tosser's later
    // change of attributes does not make a message new.
    if (!options_.dryRun) Remember(name, msgarea::Fingerprint(stored), notices.stored > 0);
    if (!noticeWords.empty()) return noticeWords + "; keep";
    if ((original.attr & ATTR_HOLD_FOR_PICKUP) != 0) return "keep (held, not screened)";
    return (action & ACTION_UNLISTED) != 0 ? "keep (flagged)" : "keep";
  }

  static std::string NoticeWords(std::uint32_t action, int stored) {
    if (stored == 0) return {};
    return (action & ACTION_DEST_UNLISTED) != 0 ? "return notice" : "forward notice";
  }

  // The unlisted bits, in the log: which end of the message no index lists.
  void LogUnlisted(const std::string& name, const MessageHeader& original, std::uint32_t action, bool notice) {
    if ((action & ACTION_UNLISTED) == 0) return;
    const auto [origVerdict, destVerdict] = Verdicts(action, notice);
    std::string which = origVerdict == "UNLISTED" && destVerdict == "UNLISTED" ? "both ends"
                        : origVerdict == "UNLISTED"                            ? "sender"
                                                                               : "recipient";
    log_.Write('*', name + ": " + which + " unlisted (from " + AddressText(original.orig) + " to " +
                        AddressText(original.dest) + ")");
  }

  // The verdicts on both ends: from the module's log lines, or, when it logged
  // none (Quiet), from the action bits and whether a notice was written.
  static std::pair<std::string, std::string> Verdicts(std::uint32_t action, bool notice) {
    std::string orig = gRoute.origVerdict, dest = gRoute.destVerdict;
    if (orig.empty() || dest.empty()) {
      const bool destUnlisted = (action & ACTION_DEST_UNLISTED) != 0;
      const bool anyUnlisted = (action & ACTION_UNLISTED) != 0;
      const bool origUnlisted = anyUnlisted && (!destUnlisted || !notice);
      if (orig.empty()) orig = origUnlisted ? "UNLISTED" : "listed";
      if (dest.empty()) dest = destUnlisted ? "UNLISTED" : "listed";
    }
    return {orig, dest};
  }

  DryRunRow Row(const msgarea::AreaEntry& entry, const MessageHeader& original, const MessageHeader&,
                std::uint32_t action, const ModuleArea::Outcome& notices, std::string outcome) const {
    DryRunRow row;
    row.message = entry.name;
    row.from = Party(original.from, sizeof original.from, original.orig);
    row.to = Party(original.to, sizeof original.to, original.dest);
    if ((original.attr & ATTR_HOLD_FOR_PICKUP) != 0) {
      row.origVerdict = row.destVerdict = "-";
    } else {
      std::tie(row.origVerdict, row.destVerdict) = Verdicts(action, notices.stored > 0);
    }
    row.outcome = std::move(outcome);
    return row;
  }

  void Remember(const std::string& name, std::uint64_t fingerprint, bool now = true) {
    if (const int error = record_.Remember(name, fingerprint, now); error != 0) {
      log_.Write('!', name + ": cannot note it as screened: " + std::strerror(error));
    }
  }

  const HostConfig& config_;
  FeatureModule& module_;
  files::FileSystem& files_;
  LogFile& log_;
  const ScreenOptions& options_;
  msgarea::NetmailArea area_;
  msgarea::ScreenedRecord record_;
  ModuleArea hostArea_;
  std::string featureName_;
  std::vector<msgarea::AreaEntry> snapshot_;
  ScreenSummary summary_;
};

}  // namespace

ScreenSummary RunScreen(const HostConfig& config, FeatureModule& module, files::FileSystem& files, LogFile& log,
                        const ScreenOptions& options) {
  return Run(config, module, files, log, options).Go();
}

std::string SummaryLine(const ScreenSummary& s, bool dryRun) {
  std::string line = std::to_string(s.screened) + " screened, " + std::to_string(s.notices) + " notices, " +
                     std::to_string(s.deleted) + " deleted, " + std::to_string(s.rewritten) + " rewritten, " +
                     std::to_string(s.seenBefore) + " screened before, " + std::to_string(s.damaged) +
                     " damaged, " + std::to_string(s.failed) + " failed";
  if (dryRun) line += " (dry run: nothing changed)";
  return line;
}

std::string DryRunTable(const std::vector<DryRunRow>& rows) {
  std::vector<std::vector<std::string>> cells = {{"Msg", "From", "Orig", "To", "Dest", "Would"}};
  for (const DryRunRow& row : rows) {
    cells.push_back({row.message, row.from, row.origVerdict, row.to, row.destVerdict, row.outcome});
  }
  std::vector<std::size_t> widths(cells[0].size(), 0);
  for (const auto& line : cells) {
    for (std::size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  }
  std::string table;
  for (const auto& line : cells) {
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
      text += line[i];
      if (i + 1 < line.size()) text += std::string(widths[i] - line[i].size() + 2, ' ');
    }
    table += text + "\n";
  }
  return table;
}

}  // namespace listgate::modulehost
