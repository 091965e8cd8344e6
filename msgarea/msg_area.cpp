#include "msgarea/msg_area.h"

#include <sys/stat.h>

#include <cstring>
#include <ctime>

namespace listgate::msgarea {
namespace {

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

MsgArea::MsgArea(const std::string& directory, std::uint16_t ourZone, files::FileSystem& files,
                 modulehost::AreaLog log)
    : area_(directory, files),
      record_(directory + "/" + kScreenedRecordName, files),
      ourZone_(ourZone),
      log_(std::move(log)) {}

bool MsgArea::Open(bool dryRun, std::string& reason) {
  dryRun_ = dryRun;
  if (!area_.Lock(reason)) return false;
  int bad = 0;
  if (const int error = record_.Load(bad); error != 0) {
    reason = "cannot read the record of screened messages " + area_.PathOf(kScreenedRecordName) + ": " +
             Reason(error);
    return false;
  }
  if (bad != 0 && !dryRun) {
    log_('!', std::to_string(bad) + " unreadable lines in the record of screened messages skipped");
  }
  return true;
}

bool MsgArea::Snapshot(std::size_t& count, std::string& reason) {
  // A dry run leaves even a killed run's temporary files where they are.
  if (!area_.TakeSnapshot(snapshot_, reason, !dryRun_)) return false;
  count = snapshot_.size();
  return true;
}

bool MsgArea::Read(std::size_t index, modulehost::AreaMessage& message, std::string& reason) {
  const AreaEntry& entry = snapshot_.at(index);
  message.name = entry.name;
  heldIndex_ = static_cast<std::size_t>(-1);
  if (!area_.Read(entry, held_.stored, held_.facts, reason)) return false;
  heldIndex_ = index;
  message.header = ModuleHeaderOf(held_.stored, ourZone_, held_.facts.modified);
  message.text = held_.stored.text;
  message.fingerprint = Fingerprint(held_.stored);
  return true;
}

bool MsgArea::WasScreened(const modulehost::AreaMessage& message) const {
  return record_.WasScreened(message.name, message.fingerprint);
}

bool MsgArea::Remember(const modulehost::AreaMessage& message, bool now, std::string& reason) {
  const int error = record_.Remember(message.name, message.fingerprint, now);
  if (error != 0) reason = Reason(error);
  return error == 0;
}

bool MsgArea::StoreNotice(const MessageHeader& header, std::string_view text, std::string& name, std::string& reason) {
  std::uint32_t serial = 0;
  const std::time_t now = std::time(nullptr);
  if (const int error = record_.NextSerial(now, serial); error != 0) {
    reason = "cannot keep its MSGID serial: " + Reason(error);
    return false;
  }
  const StoredMessage composed = ComposeNotice(header, text, serial, now);
  std::uint32_t number = 0;
  if (const int error = area_.StoreNew(composed, number); error != 0) {
    reason = Reason(error);
    return false;
  }
  name = std::to_string(number) + ".msg";
  // A notice is never screened: remember it at once. Should the record fail,
  // the notice is out all the same; the next run would screen it, harmlessly.
  record_.Remember(name, Fingerprint(composed));
  return true;
}

bool MsgArea::Rewrite(std::size_t index, const modulehost::AreaMessage& message, const MessageHeader& changed,
                      std::string& reason) {
  if (index != heldIndex_) {
    reason = "not the message read last";
    return false;
  }
  const StoredMessage rewritten = RewriteStored(held_.stored, changed.attr, changed.dest.point);
  if (const int error = area_.Replace(snapshot_.at(index), rewritten, held_.facts.mode); error != 0) {
    reason = Reason(error);
    return false;
  }
  if (const int error = record_.Remember(message.name, Fingerprint(rewritten)); error != 0) {
    log_('!', message.name + ": cannot note it as screened: " + Reason(error));
  }
  return true;
}

bool MsgArea::Delete(std::size_t index, const modulehost::AreaMessage&, std::string& reason) {
  const int error = area_.Remove(snapshot_.at(index));
  if (error != 0) reason = Reason(error);
  return error == 0;
}

void MsgArea::Finish() {
  if (const int error = area_.Sync(); error != 0) {
    log_('!', std::string("cannot sync the netmail directory: ") + Reason(error));
  }
  const int error = record_.Compact([this](const std::string& name) {
    struct stat status {};
    return ::stat(area_.PathOf(name).c_str(), &status) == 0;
  });
  if (error != 0) log_('!', std::string("cannot rewrite the record of screened messages: ") + Reason(error));
}

}  // namespace listgate::msgarea
