// The area the module is lent, driven as a module drives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "modulehost/module_area.h"

namespace listgate::modulehost {
namespace {

// A piece whose length, added to what the notice holds, passed the largest
// size on a 32-bit build: the sum wrapped, the piece was taken, and the
// append read far past the module's buffer.
// (The room is too small even for the line that stands for a text left out.)
TEST(ModuleAreaTest, APieceLongerThanTheRoomLeftIsRefusedWhateverItsLength) {
  for (const std::uint32_t length : {47u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    ModuleArea area(50);
    area.BeginMessage();
    AreaHandle handle = area.handle();
    MessageHandle message = handle->operations->openMessage(handle, 0, 0);
    ASSERT_NE(message, nullptr);
    MessageHeader header{};
    EXPECT_EQ(handle->operations->writeMessage(message, 0, &header, "four", 4, 0, 0, 0), 0);
    const char piece[] = "x";  // never read past: the length is refused first
    EXPECT_EQ(handle->operations->writeMessage(message, 1, nullptr, piece, length, 0, 0, 0), 1) << length;
    handle->operations->closeMessage(message);
    const ModuleArea::Outcome outcome = area.EndMessage();
    EXPECT_TRUE(outcome.notices.empty()) << length;
    EXPECT_EQ(outcome.failure, "the notice would be larger than 50 bytes, the most the area stores") << length;
  }
}

// A notice quoting a message near the largest the area reads was refused on
// every run for ever. The piece that does not fit becomes the message's
// control lines and the line that says its text was left out; the pieces
// after it are taken as they come.
TEST(ModuleAreaTest, ATextTooLargeForTheNoticeIsLeftOutAndItsControlLinesKept) {
  const std::string text = "\x01INTL 2:999/4 2:240/5\r\x01MSGID: 2:240/5 1\r" + std::string(400, 'x') + "\r";
  ModuleArea area(300);
  area.BeginMessage(text);
  AreaHandle handle = area.handle();
  MessageHandle message = handle->operations->openMessage(handle, 0, 0);
  MessageHeader header{};
  EXPECT_EQ(handle->operations->writeMessage(message, 0, &header, "Explanation\r", 12, 0, 0, 0), 0);
  std::string shown = text;
  for (char& c : shown) c = c == '\x01' ? '@' : c;
  EXPECT_EQ(handle->operations->writeMessage(message, 1, nullptr, shown.data(), static_cast<std::uint32_t>(shown.size()),
                                             0, 0, 0),
            0);
  EXPECT_EQ(handle->operations->writeMessage(message, 1, nullptr, "End\r", 5, 0, 0, 0), 0);
  EXPECT_EQ(handle->operations->closeMessage(message), 0);
  const ModuleArea::Outcome outcome = area.EndMessage();
  ASSERT_EQ(outcome.notices.size(), 1u);
  EXPECT_EQ(outcome.notices[0].text,
            std::string("Explanation\r@INTL 2:999/4 2:240/5\r@MSGID: 2:240/5 1\r"
                        "The text of this message was left out. | Der Text dieser Nachricht wurde weggelassen.\r"
                        "End\r") + '\0');
  EXPECT_EQ(outcome.failed, 0);
  EXPECT_EQ(outcome.textLeftOut, "the notice would be larger than 300 bytes, the most the area stores");
}

}  // namespace
}  // namespace listgate::modulehost
