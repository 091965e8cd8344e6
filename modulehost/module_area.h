// The netmail area as the module sees it: an AreaRecord whose operations
// (OpenMessage, WriteMessage, CloseMessage) collect each notice in memory.
// A notice closed whole is handed to the run, which has the area store it
// together with the action on the message in hand; nothing partial ever
// reaches the area.
//
// A notice that quotes a message near the largest the area reads would be
// larger than the area stores: the piece that does not fit is replaced by the
// message's control lines and a line saying its text was left out (as with
// HeaderOnly), so that the message is screened once and not refused on every
// run for ever.
#ifndef LISTGATE_MODULEHOST_MODULE_AREA_H
#define LISTGATE_MODULEHOST_MODULE_AREA_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "moduleapi/records.h"
#include "modulehost/area.h"

namespace listgate::modulehost {

class ModuleArea {
 public:
  // `maxNoticeSize`: the most a notice may hold, its pieces joined (what the
  // area stores, Area::MaxNoticeSize).
  explicit ModuleArea(std::size_t maxNoticeSize);
  ModuleArea(const ModuleArea&) = delete;
  ModuleArea& operator=(const ModuleArea&) = delete;

  // What the module is lent in NetmailBlock::area.
  AreaHandle handle() { return &owned_.record; }

  // What happened to the notices of the message being screened.
  struct Outcome {
    std::vector<Notice> notices;  // closed whole
    int failed = 0;               // opened but not closed whole: dropped
    std::string failure;          // why a notice was dropped, when we refused it; else empty
    std::string textLeftOut;      // why a notice stored left the text out; else empty
  };
  // Starts the bookkeeping for one message; `text` is its text as stored,
  // SOH and all, which must outlive EndMessage.
  void BeginMessage(std::string_view text = {}) {
    outcome_ = Outcome{};
    text_ = text;
  }
  // Ends it: notices the module left open are dropped and count as failed.
  Outcome EndMessage();

 private:
  struct Pending {
    MessageRecord record{};
    MessageHeader header{};
    bool hasHeader = false;
    bool broken = false;
    bool textLeftOut = false;
    std::string failure;  // why we refused it
    std::string text;
  };
  // The record the module is lent, with the way back to us behind it.
  struct OwnedRecord {
    AreaRecord record;
    ModuleArea* owner;
  };

  static ModuleArea* From(AreaHandle area);
  // OpenMessage: a new notice, empty.
  static MessageHandle StartNotice(AreaHandle area, std::uint32_t, std::uint32_t);
  // WriteMessage: the header (first piece) and a piece of the text.
  static std::int32_t AddToNotice(MessageHandle message, std::uint32_t append, MessageHeader* header,
                                  const char* text, std::uint32_t textLength, std::uint32_t totalLength, std::uint32_t,
                                  std::uint32_t);
  // CloseMessage: the notice, if whole, handed to the run; 1 when it is not.
  static std::int32_t HandOverNotice(MessageHandle message);
  Pending* Find(MessageHandle message);

  std::size_t maxNoticeSize_;
  std::string_view text_;  // of the message in hand
  AreaOperations operations_{};
  OwnedRecord owned_{};
  std::map<MessageHandle, std::unique_ptr<Pending>> open_;
  Outcome outcome_;
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_MODULE_AREA_H
