// Nodelists shaped as a network issues them: the first line names the issue
// date and day number and ends in the CRC-16 of the rest.
#ifndef LISTGATE_TESTS_COMPILER_DATED_LIST_H
#define LISTGATE_TESTS_COMPILER_DATED_LIST_H

#include <array>
#include <chrono>
#include <string>

#include "compiler/crc16.h"
#include "fidonet/nodelist_header.h"

namespace listgate::testing {

inline std::string HeaderFor(const fidonet::CalendarDate& date, const std::string& body,
                             const std::string& what = "Nodelist") {
  static constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                          "July",    "August",   "September", "October", "November", "December"};
  char day[8];
  std::snprintf(day, sizeof day, "%03d", fidonet::DayOfYear(date));
  return ";A FidoNet " + what + " for Friday, " + kMonths[static_cast<std::size_t>(date.month - 1)] + " " +
         std::to_string(date.day) + ", " + std::to_string(date.year) + " -- Day number " + day + " : " +
         std::to_string(compiler::Crc16Xmodem(body));
}

// The whole list: header, body (CR LF lines), ^Z.
inline std::string DatedList(const fidonet::CalendarDate& date, const std::string& body,
                             const std::string& what = "Nodelist") {
  return HeaderFor(date, body, what) + "\r\n" + body + "\x1a";
}

// The date `days` before today (UTC).
inline fidonet::CalendarDate DaysAgo(int days) {
  using namespace std::chrono;
  const year_month_day date{floor<std::chrono::days>(system_clock::now()) - std::chrono::days(days)};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_COMPILER_DATED_LIST_H
