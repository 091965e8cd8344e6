// The first line of a raw nodelist, pointlist or nodediff (FTS-5000):
//   ;A FidoNet Nodelist for Friday, July 3, 1987 -- Day number 184 : 15943
// It names the list's issue date and day number; the number after the last
// colon is the CRC-16 of the list from its second line on. A nodediff's first
// line is the first line of the list it applies to.
#ifndef LISTGATE_FIDONET_NODELIST_HEADER_H
#define LISTGATE_FIDONET_NODELIST_HEADER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace listgate::fidonet {

struct CalendarDate {
  int year = 0, month = 0, day = 0;  // month 1-12
  friend constexpr auto operator<=>(const CalendarDate&, const CalendarDate&) = default;
};

struct ListHeader {
  std::optional<CalendarDate> issued;    // "July 3, 1987"
  std::optional<std::uint16_t> dayNumber;  // "Day number 184"
  std::optional<std::uint16_t> crc;        // ": 15943"
};

// The first line of `content` without its line end (CR LF, LF) and trailing blanks.
std::string_view FirstLine(std::string_view content);

// `content` behind the first line's line end (what the CRC covers, up to a ^Z).
std::string_view BehindFirstLine(std::string_view content);

// Reads a first line; fields it does not find stay empty. Only a comment
// line (';') is a header.
ListHeader ParseListHeader(std::string_view firstLine);

// 1 for January 1st.
int DayOfYear(const CalendarDate& date);
bool IsValidDate(const CalendarDate& date);
// "2026-12-25".
std::string DateText(const CalendarDate& date);
// Days from 1970-01-01 to the date (times 86400: its start in UTC seconds).
long long DaysSinceEpoch(const CalendarDate& date);

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_NODELIST_HEADER_H
