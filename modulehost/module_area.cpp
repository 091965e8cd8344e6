#include "modulehost/module_area.h"

#include <cstring>
#include <type_traits>

#include "modulehost/text_left_out.h"

namespace listgate::modulehost {
namespace {

// The module reads the operations pointer at a fixed offset of the record it
// is lent: the record must be plain data.
static_assert(std::is_standard_layout_v<AreaRecord>);

}  // namespace

ModuleArea::ModuleArea(std::size_t maxNoticeSize) : maxNoticeSize_(maxNoticeSize) {
  // The module's OpenMessage, WriteMessage and CloseMessage on a notice: no
  // file is opened or closed, the notice grows in memory and is handed over
  // to the run whole.
  operations_.openMessage = &ModuleArea::StartNotice;
  operations_.writeMessage = &ModuleArea::AddToNotice;
  operations_.closeMessage = &ModuleArea::HandOverNotice;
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

MessageHandle ModuleArea::StartNotice(AreaHandle area, std::uint32_t, std::uint32_t) {
  ModuleArea* self = From(area);
  if (self == nullptr) return nullptr;
  auto pending = std::make_unique<Pending>();
  pending->record.area = area;
  MessageHandle handle = &pending->record;
  self->open_.emplace(handle, std::move(pending));
  return handle;
}

std::int32_t ModuleArea::AddToNotice(MessageHandle message, std::uint32_t append, MessageHeader* header,
                                     const char* text, std::uint32_t textLength, std::uint32_t, std::uint32_t,
                                     std::uint32_t) {
  ModuleArea* self = message == nullptr ? nullptr : From(message->area);
  Pending* pending = self == nullptr ? nullptr : self->Find(message);
  if (pending == nullptr) return 1;
  if (pending->broken) return 1;
  const bool first = append == 0;
  // The header comes with the first write and only then; text of a non-zero
  // length needs a buffer.
  if (first == pending->hasHeader || (first && header == nullptr) || (textLength != 0 && text == nullptr)) {
    pending->broken = true;
    return 1;
  }
  // The whole stays within what the area stores. Compared with the room
  // left, as a sum could wrap on a 32-bit build.
  const std::size_t room = self->maxNoticeSize_ - pending->text.size();
  if (textLength > room) {
    // The text of a message near the largest the area reads: the notice
    // carries its control lines instead, once (the piece is never read: its
    // length may be anything). Should not even that fit, the log says why.
    const std::string leftOut = TextLeftOut(self->text_);
    const bool fits = !first && !pending->textLeftOut && leftOut.size() <= room;
    pending->failure =
        "the notice would be larger than " + std::to_string(self->maxNoticeSize_) + " bytes, the most the area stores";
    if (!fits) {
      pending->broken = true;
      return 1;
    }
    pending->textLeftOut = true;
    pending->text += leftOut;
    return 0;
  }
  if (first) {
    std::memcpy(&pending->header, header, sizeof pending->header);
    pending->hasHeader = true;
  }
  pending->text.append(text == nullptr ? "" : text, textLength);
  return 0;
}

std::int32_t ModuleArea::HandOverNotice(MessageHandle message) {
  ModuleArea* self = message == nullptr ? nullptr : From(message->area);
  Pending* pending = self == nullptr ? nullptr : self->Find(message);
  if (pending == nullptr) return 1;
  const bool whole = !pending->broken && pending->hasHeader;
  if (whole) {
    self->outcome_.notices.push_back(Notice{pending->header, std::move(pending->text)});
    if (pending->textLeftOut && self->outcome_.textLeftOut.empty()) self->outcome_.textLeftOut = pending->failure;
  } else {
    ++self->outcome_.failed;
    if (self->outcome_.failure.empty()) self->outcome_.failure = pending->failure;
  }
  self->open_.erase(message);
  return whole ? 0 : 1;
}

ModuleArea::Outcome ModuleArea::EndMessage() {
  outcome_.failed += static_cast<int>(open_.size());
  open_.clear();
  return std::move(outcome_);
}

}  // namespace listgate::modulehost
