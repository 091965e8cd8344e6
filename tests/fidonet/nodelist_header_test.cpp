/*
 * Checks how a nodelist's first line is read and separated from the entries below it, and the date
 * arithmetic on what it yields. Date, day number and checksum are read independently, so one
 * unreadable part leaves the others in place.
 */
#include "fidonet/nodelist_header.h"

#include <gtest/gtest.h>

#include <string>

namespace listgate::fidonet {
namespace {

// An empty optional means that this part of the line is absent or cannot be used.
struct HeaderCase {
  const char* line;
  std::optional<CalendarDate> issued;
  std::optional<std::uint16_t> dayNumber;
  std::optional<std::uint16_t> crc;
};

// Names match in either case and numbers may be padded with zeros or spaces. February 29 passes in
// 2028 but not in 2027, and 70000 does not fit the 16-bit checksum.
TEST(NodelistHeader, FirstLinesAsNetworksWriteThem) {
  const HeaderCase cases[] = {
      {";A FidoNet Nodelist for Friday, July 3, 1987 -- Day number 184 : 15943", CalendarDate{1987, 7, 3}, 184, 15943},
      {";A FidoNet Nodelist for Friday, January 1, 2027 -- Day number 001 : 00042", CalendarDate{2027, 1, 1}, 1, 42},
      {";A FidoNet Pointlist for friday, DECEMBER 25, 2026 -- day number 359 : 7", CalendarDate{2026, 12, 25}, 359, 7},
      {";S Zone 2 Pointlist for Friday, February 29, 2028 -- Day number 060 :   65535", CalendarDate{2028, 2, 29}, 60, 65535},
      {";A FidoNet Nodelist for Friday, February 29, 2027 -- Day number 060 : 1", std::nullopt, 60, 1},  // no such day
      {";A list for Friday, Julyy 3, 1987 -- Day number 184 : 70000", std::nullopt, 184, std::nullopt},
      {";A FidoNet Nodelist", std::nullopt, std::nullopt, std::nullopt},
      {"Zone,2,Europe,Here,Z,P,300", std::nullopt, std::nullopt, std::nullopt},  // no comment: no header
      {";A FidoNet Nodelist for Friday, July 3, 1987 -- Day number 184 : 15x43", CalendarDate{1987, 7, 3}, 184,
       std::nullopt},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.line);
    const ListHeader header = ParseListHeader(c.line);
    EXPECT_EQ(header.issued, c.issued);
    EXPECT_EQ(header.dayNumber, c.dayNumber);
    EXPECT_EQ(header.crc, c.crc);
  }
}

// The first line loses its line end and trailing spaces. The rest stops before the 0x1A byte, the
// old DOS end-of-file mark.
TEST(NodelistHeader, TheFirstLineAndWhatFollowsIt) {
  EXPECT_EQ(FirstLine(";A header : 1  \r\n,1,N\r\n"), ";A header : 1");
  EXPECT_EQ(FirstLine(";A header : 1"), ";A header : 1");
  EXPECT_EQ(BehindFirstLine(";A header\r\n,1,N\r\n\x1a junk"), ",1,N\r\n");
  EXPECT_EQ(BehindFirstLine(";A header"), "");
}

// December 25, 2026 is day 334 + 25 = 359 and the next list's day is 1, so lists must be ordered
// by date and not by day number.
TEST(NodelistHeader, DatesAcrossTheNewYear) {
  EXPECT_EQ(DayOfYear({2026, 12, 25}), 359);
  EXPECT_EQ(DayOfYear({2027, 1, 1}), 1);
  EXPECT_EQ(DayOfYear({2028, 12, 31}), 366);
  EXPECT_LT((CalendarDate{2026, 12, 25}), (CalendarDate{2027, 1, 1}));
  EXPECT_EQ(DaysSinceEpoch({1970, 1, 1}), 0);
  EXPECT_EQ(DaysSinceEpoch({2027, 1, 1}) - DaysSinceEpoch({2026, 12, 25}), 7);
  EXPECT_EQ(DaysSinceEpoch({2000, 3, 1}), 11017);
  EXPECT_EQ(DateText({2027, 1, 1}), "2027-01-01");
}

}  // namespace
}  // namespace listgate::fidonet
