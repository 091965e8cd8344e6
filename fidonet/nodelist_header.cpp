/*
 * Reads the issue date, day number and CRC from the first line of a nodelist, and does the
 * calendar arithmetic for such dates. FirstLine cuts the line out of the content and trims its
 * end; ParseListHeader then runs three separate searches over it, so a field that is not found
 * stays empty without affecting the others.
 */
#include "fidonet/nodelist_header.h"

#include <array>
#include <cstdio>

#include "fidonet/ascii.h"

namespace listgate::fidonet {
namespace {

constexpr std::array<std::string_view, 12> kFullMonthNames = {
    "January", "February", "March", "April", "May", "June", "July", "August", "September", "October", "November", "December"};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// REQUIRES: a month from 1 to 12, since it indexes the table; IsValidDate tests that before it
// calls this.
int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits at `at` (at most `most`), skipped over; nothing when there are none or too many.
std::optional<int> ReadNumber(std::string_view text, std::size_t& at, std::size_t most) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  // A run of digits that is too long is refused whole, not cut, and `at` stays where it was. The
  // limit also keeps the value small enough for an int.
  if (end == at || end - at > most) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < end; ++i) value = value * 10 + (text[i] - '0');
  at = end;
  return value;
}

void SkipBlanks(std::string_view text, std::size_t& at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
}

// "July 3, 1987" somewhere in the line: a full English month name (any case)
// as a whole word, the day, a comma, a four-digit year.
std::optional<CalendarDate> FindDate(std::string_view line) {
  for (std::size_t start = 0; start < line.size(); ++start) {
    // A name counts only at the start of a word, and the blank required behind it rules out longer
    // words: "Mayor" is not May.
    if (start > 0 && line[start - 1] != ' ' && line[start - 1] != ',') continue;
    for (std::size_t m = 0; m < kFullMonthNames.size(); ++m) {
      const std::string_view name = kFullMonthNames[m];
      if (line.size() - start < name.size() || !EqualsIgnoringCase(line.substr(start, name.size()), name)) continue;
      std::size_t at = start + name.size();
      if (at >= line.size() || line[at] != ' ') continue;
      SkipBlanks(line, at);
      const std::optional<int> day = ReadNumber(line, at, 2);
      if (!day || at >= line.size() || line[at] != ',') continue;
      ++at;
      SkipBlanks(line, at);
      const std::optional<int> year = ReadNumber(line, at, 4);
      // With at most four digits read, the lower bound also refuses short years such as 87.
      if (!year || *year < 1980) continue;
      const CalendarDate date{*year, static_cast<int>(m) + 1, *day};
      // An impossible date such as June 31 does not end the search; a later one in the line may
      // still be found.
      if (IsValidDate(date)) return date;
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> FindDayNumber(std::string_view line) {
  static constexpr std::string_view kWords = "day number";
  for (std::size_t start = 0; start + kWords.size() <= line.size(); ++start) {
    if (!EqualsIgnoringCase(line.substr(start, kWords.size()), kWords)) continue;
    std::size_t at = start + kWords.size();
    SkipBlanks(line, at);
    const std::optional<int> day = ReadNumber(line, at, 3);
    // A number out of range lets the search go on to the next "day number" in the line.
    if (day && *day >= 1 && *day <= 366) return static_cast<std::uint16_t>(*day);
  }
  return std::nullopt;
}

std::optional<std::uint16_t> FindCrc(std::string_view line) {
  // The last colon is taken, so earlier ones in the line do no harm. The number behind it must
  // reach the very end of the line, which works because FirstLine has trimmed the blanks and CR
  // there.
  const std::size_t colon = line.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::size_t at = colon + 1;
  SkipBlanks(line, at);
  const std::optional<int> crc = ReadNumber(line, at, 5);
  if (!crc || at != line.size() || *crc > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(*crc);
}

}  // namespace

std::string_view FirstLine(std::string_view content) {
  // Without an LF, find gives npos and substr takes the whole content.
  std::string_view line = content.substr(0, content.find('\n'));
  const std::size_t eof = line.find('\x1a');
  if (eof != std::string_view::npos) line = line.substr(0, eof);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

std::string_view BehindFirstLine(std::string_view content) {
  // The end mark is applied before the LF is looked for, so a mark within the first line leaves
  // nothing behind it.
  const std::size_t eof = content.find('\x1a');
  if (eof != std::string_view::npos) content = content.substr(0, eof);
  const std::size_t lineEnd = content.find('\n');
  return lineEnd == std::string_view::npos ? std::string_view{} : content.substr(lineEnd + 1);
}

ListHeader ParseListHeader(std::string_view firstLine) {
  ListHeader header;
  if (firstLine.empty() || firstLine.front() != ';') return header;
  header.issued = FindDate(firstLine);
  header.dayNumber = FindDayNumber(firstLine);
  header.crc = FindCrc(firstLine);
  return header;
}

bool IsValidDate(const CalendarDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 && date.day <= DaysInMonth(date.year, date.month);
}

int DayOfYear(const CalendarDate& date) {
  // July 3, 1987 gives 3 + 181 days of January to June = 184.
  int day = date.day;
  for (int month = 1; month < date.month; ++month) day += DaysInMonth(date.year, month);
  return day;
}

std::string DateText(const CalendarDate& date) {
  char text[16];
  // The remainders bound the width of each number, so even negative fields fit the 16 bytes.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month % 100, date.day % 100);
  return text;
}

long long DaysSinceEpoch(const CalendarDate& date) {
  // Days from 1970-01-01 to the date (civil calendar, proleptic Gregorian).
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  // Years are counted from March, which puts the leap day at the end. An era is 400 such years, or
  // 146097 days; subtracting 399 makes the division round down for negative years.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the count for 1970-01-01 itself: era 4 gives 584388 and day 135080 of that era the
  // rest, so that date returns 0.
  return static_cast<long long>(era) * 146097 + dayOfEra - 719468;
}

}  // namespace listgate::fidonet
