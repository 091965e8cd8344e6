#include "modulehost/module_area.h"

#include <cstring>
#include <type_traits>

#include "fidonet/address.h"

namespace listgate::modulehost {
namespace {

// The module reads the operations pointer at a fixed offset of the record it
// is lent: the record must be plain data.
static_assert(std::is_standard_layout_v<AreaRecord>);

// The largest notice kept: a module's notice carries one message and an
// explanation, far below this.
constexpr std::size_t kMaxNoticeSize = 4u * 1024 * 1024;

}  // namespace

ModuleArea::ModuleArea(Area* area, LogFile& log) : area_(area), log_(log) {
  operations_.openMessage = &ModuleArea::Open;
  operations_.writeMessage = &ModuleArea::Write;
  operations_.closeMessage = &ModuleArea::Close;
  owned_.record.operations = &operations_;
  owned_.owner = this;
}

ModuleArea* ModuleArea::From(AreaHandle area) {
  // The AreaRecord is the first member of OwnedRecord, which leads back to us.
  static_assert(std::is_standard_layout_v<OwnedRecord> && offsetof(OwnedRecord, record) == 0);
  return area == nullptr ? nullptr : reinterpret_cast<OwnedRecord*>(area)->owner;
}

ModuleArea::Pending* ModuleArea::Find(MessageHandle message) {
  const auto found = open_.find(message);
  return found == open_.end() ? nullptr : found->second.get();
}

MessageHandle ModuleArea::Open(AreaHandle area, std::uint32_t, std::uint32_t) {
  ModuleArea* self = From(area);
  if (self == nullptr) return nullptr;
  auto pending = std::make_unique<Pending>();
  pending->record.area = area;
  MessageHandle handle = &pending->record;
  self->open_.emplace(handle, std::move(pending));
  return handle;
}

std::int32_t ModuleArea::Write(MessageHandle message, std::uint32_t append, MessageHeader* header, const char* text,
                             std::uint32_t textLength, std::uint32_t, std::uint32_t, std::uint32_t) {
  ModuleArea* self = message == nullptr ? nullptr : From(message->area);
  Pending* pending = self == nullptr ? nullptr : self->Find(message);
  if (pending == nullptr) return 1;
  if (pending->broken) return 1;
  const bool first = append == 0;
  // The header comes with the first write and only then; text of a non-zero
  // length needs a buffer; the whole stays within a message file's size.
  if (first == pending->hasHeader || (first && header == nullptr) || (textLength != 0 && text == nullptr) ||
      pending->text.size() + textLength > kMaxNoticeSize) {
    pending->broken = true;
    return 1;
  }
  if (first) {
    std::memcpy(&pending->header, header, sizeof pending->header);
    pending->hasHeader = true;
  }
  pending->text.append(text == nullptr ? "" : text, textLength);
  return 0;
}

std::int32_t ModuleArea::Close(MessageHandle message) {
  ModuleArea* self = message == nullptr ? nullptr : From(message->area);
  Pending* pending = self == nullptr ? nullptr : self->Find(message);
  if (pending == nullptr) return 1;
  const bool stored = !pending->broken && pending->hasHeader && self->Store(*pending);
  if (stored) {
    ++self->outcome_.stored;
  } else {
    ++self->outcome_.failed;
  }
  self->open_.erase(message);
  return stored ? 0 : 1;
}

bool ModuleArea::Store(const Pending& notice) {
  if (area_ == nullptr) return true;  // dry run: complete, and dropped
  std::string name, reason;
  if (!area_->StoreNotice(notice.header, notice.text, name, reason)) {
    log_.Write('!', "notice not stored: " + reason);
    return false;
  }
  log_.Write('+', "notice " + name + " to " + fidonet::AddressText(notice.header.dest) + " stored");
  return true;
}

ModuleArea::Outcome ModuleArea::EndMessage() {
  outcome_.failed += static_cast<int>(open_.size());
  open_.clear();
  return std::move(outcome_);
}

}  // namespace listgate::modulehost
