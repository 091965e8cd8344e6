/*
 * Converts between date text, packed stamps and calendar time. ParseFidoDate and StampOf check
 * their fields and then meet in Pack, which only shifts bits; FormatFidoDate goes the other way. A
 * stamp counts seconds in steps of two, so an odd second comes back one lower.
 */
#include "fidonet/fido_date.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "fidonet/numbers.h"
#include "platform/platform.h"

namespace listgate::fidonet {
namespace {

// The numbers of a date are short: a day, a two-digit year, a clock field.
std::optional<unsigned> Number(std::string_view text, unsigned maximum) {
  // The length is bounded apart from the value, since leading zeros lengthen a text without
  // raising its number.
  if (text.size() > 4) return std::nullopt;
  const std::optional<std::uint64_t> value = ParseDecimal(text, maximum);
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}

// A run of blanks separates like a single one, so the two before the clock give no empty word. The
// words are views into `text`.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

// REQUIRES: a year from 1980 to 2107, as seven bits hold it, and the other fields in range. 3 July
// 1987 packs to 3 + (7 << 5) + (7 << 9) = 3811.
DateStamp Pack(unsigned year, unsigned month, unsigned day, unsigned hour, unsigned minute, unsigned second) {
  DateStamp stamp{};
  stamp.date = static_cast<std::uint16_t>(day | (month << 5) | ((year - 1980) << 9));
  stamp.time = static_cast<std::uint16_t>((second / 2) | (minute << 5) | (hour << 11));
  return stamp;
}

}  // namespace

bool IsValidStamp(DateStamp stamp) {
  // The zero stamp fails on its day and month, so what StampOf gives for a year out of range is
  // not formatted.
  const unsigned day = stamp.date & 0x1Fu, month = (stamp.date >> 5) & 0xFu;
  const unsigned seconds = (stamp.time & 0x1Fu) * 2, minute = (stamp.time >> 5) & 0x3Fu,
                 hour = static_cast<unsigned>(stamp.time >> 11);
  return day >= 1 && month >= 1 && month <= 12 && seconds < 60 && minute < 60 && hour < 24;
}

std::optional<DateStamp> ParseFidoDate(std::string_view text) {
  std::vector<std::string_view> words = Words(text);
  // The older form starts with the day of the week.
  if (!words.empty() && !words[0].empty() && (words[0][0] < '0' || words[0][0] > '9')) {
    words.erase(words.begin());
  }
  // Day, month, year and clock must remain once a weekday is gone.
  if (words.size() != 4) return std::nullopt;
  const auto day = Number(words[0], 31);
  unsigned month = 0;
  for (unsigned i = 0; i < kMonthNames.size(); ++i) {
    if (words[1] == kMonthNames[i]) month = i + 1;
  }
  const auto year = Number(words[2], 99);
  const std::string_view clock = words[3];
  if (!day || *day == 0 || month == 0 || !year || words[2].size() != 2) return std::nullopt;
  if (clock.size() != 5 && clock.size() != 8) return std::nullopt;
  // The sizes checked above keep positions 2 and 5 inside the clock.
  if (clock[2] != ':' || (clock.size() == 8 && clock[5] != ':')) return std::nullopt;
  const auto hour = Number(clock.substr(0, 2), 23);
  const auto minute = Number(clock.substr(3, 2), 59);
  const auto second = clock.size() == 8 ? Number(clock.substr(6, 2), 59) : std::optional<unsigned>(0);
  if (!hour || !minute || !second) return std::nullopt;
  const unsigned fullYear = *year >= 80 ? 1900 + *year : 2000 + *year;
  return Pack(fullYear, month, *day, *hour, *minute, *second);
}

std::optional<std::string> FormatFidoDate(DateStamp stamp) {
  if (!IsValidStamp(stamp)) return std::nullopt;
  const unsigned year = 1980u + (stamp.date >> 9);
  char text[32];
  // The month names are views of string literals, so data() ends with a NUL as %s needs.
  // IsValidStamp has ruled out month 0, which would index before the table.
  std::snprintf(text, sizeof text, "%02u %s %02u  %02u:%02u:%02u", stamp.date & 0x1Fu,
                kMonthNames[((stamp.date >> 5) & 0xFu) - 1].data(), year % 100, static_cast<unsigned>(stamp.time >> 11),
                (stamp.time >> 5) & 0x3Fu, (stamp.time & 0x1Fu) * 2);
  return std::string(text);
}

DateStamp StampOf(std::time_t when) {
  std::tm local{};
  if (!platform::LocalTime(when, local) || local.tm_year < 80 || local.tm_year > 207) return DateStamp{};
  // A leap second is held at 59: 60 would be stored as 30 and read back as 60, which IsValidStamp
  // refuses.
  return Pack(static_cast<unsigned>(local.tm_year + 1900), static_cast<unsigned>(local.tm_mon + 1),
              static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
              static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec > 59 ? 59 : local.tm_sec));
}

}  // namespace listgate::fidonet
