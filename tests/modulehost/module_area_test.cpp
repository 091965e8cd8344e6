// The area the module is lent, driven as a module drives it.
#include <gtest/gtest.h>

#include <cstdint>

#include "modulehost/module_area.h"

namespace listgate::modulehost {
namespace {

// A piece whose length, added to what the notice holds, passed the largest
// size on a 32-bit build: the sum wrapped, the piece was taken, and the
// append read far past the module's buffer.
TEST(ModuleAreaTest, APieceLongerThanTheRoomLeftIsRefusedWhateverItsLength) {
  for (const std::uint32_t length : {97u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
    ModuleArea area(100);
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
    EXPECT_EQ(outcome.failure, "the notice would be larger than 100 bytes, the most the area stores") << length;
  }
}

}  // namespace
}  // namespace listgate::modulehost
