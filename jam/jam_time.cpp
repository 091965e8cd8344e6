/*
 * Converts between calendar dates and day counts from 1970, and through them between JAM seconds,
 * packed stamps and the process's local time. Both functions that yield JAM seconds finish in
 * FromWallClock, so a moment that does not fit 32 bits becomes 0 in one place. Only JamTimeOfLocal
 * consults a time zone. No state is kept between calls.
 */
#include "jam/jam_time.h"

namespace listgate::jam {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar, counted
// in 400-year eras of 146097 days with the year starting in March, so that
// the leap day falls last.
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day) {
  // January and February count as the last months of the year before.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto yearOfEra = static_cast<unsigned>(year - era * 400);                       // 0-399
  // The 153/5 step adds up the 31- and 30-day months from March: 1 May gives (153 * 2 + 2) / 5 =
  // 61, March plus April.
  const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // 0-365
  const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;  // 0-146096
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of DaysFromCivil.
void CivilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
  days += 719468;
  // Division truncates toward zero, so negative days are shifted first: day -1 belongs to era -1,
  // not 0.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  // Leap days are taken out before dividing by 365; otherwise the era's last day, 146096, would
  // give year 400 instead of 399.
  const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned monthIndex = (5 * dayOfYear + 2) / 153;  // 0 = March
  day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
  month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
  year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

std::uint32_t FromWallClock(std::int64_t year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                            unsigned second) {
  const std::int64_t seconds = DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
  return seconds < 0 || seconds > 0xFFFFFFFF ? 0 : static_cast<std::uint32_t>(seconds);
}

}  // namespace

DateStamp StampOfJamTime(std::uint32_t jamTime) {
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  CivilFromDays(jamTime / kSecondsPerDay, year, month, day);
  // The packed year is seven bits counted from 1980, so 2107 is its last value.
  if (year < 1980 || year > 2107) return DateStamp{0, 0};
  const auto secondOfDay = static_cast<unsigned>(jamTime % kSecondsPerDay);
  DateStamp stamp{};
  stamp.date = static_cast<std::uint16_t>(day | (month << 5) | (static_cast<unsigned>(year - 1980) << 9));
  // 10:30:45 packs as 22 | 30 << 5 | 10 << 11, and unpacks as 10:30:44.
  stamp.time = static_cast<std::uint16_t>((secondOfDay % 60) / 2 | ((secondOfDay / 60) % 60) << 5 |
                                          (secondOfDay / 3600) << 11);
  return stamp;
}

std::uint32_t JamTimeOfStamp(DateStamp stamp) {
  const unsigned day = stamp.date & 0x1Fu, month = (stamp.date >> 5) & 0xFu;
  const std::int64_t year = 1980 + (stamp.date >> 9);
  const unsigned second = (stamp.time & 0x1Fu) * 2, minute = (stamp.time >> 5) & 0x3Fu,
                 hour = static_cast<unsigned>(stamp.time >> 11);
  // Five bits of doubled seconds reach 62 and four bits of month reach 15, so both need a bound.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return 0;
  // A day past the month's end would roll into the next month: no such date.
  std::int64_t checkYear = 0;
  unsigned checkMonth = 0, checkDay = 0;
  // 30 February 2023 comes back as 2 March and is refused.
  CivilFromDays(DaysFromCivil(year, month, day), checkYear, checkMonth, checkDay);
  if (checkMonth != month || checkDay != day) return 0;
  return FromWallClock(year, month, day, hour, minute, second);
}

std::uint32_t JamTimeOfLocal(std::time_t when) {
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return 0;
  return FromWallClock(std::int64_t{local.tm_year} + 1900, static_cast<unsigned>(local.tm_mon + 1),
                       static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                       static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec));
}

}  // namespace listgate::jam
