// FidoNet dates: the DateTime text of a message header (FTS-0001), the packed
// DateStamp of the boundary records (the FAT file system's date and time
// words), and the English month abbreviations both of them and the log use.
#ifndef LISTGATE_FIDONET_FIDO_DATE_H
#define LISTGATE_FIDONET_FIDO_DATE_H

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "moduleapi/records.h"

namespace listgate::fidonet {

inline constexpr std::array<std::string_view, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The first moment a DateTime can show, for a clock that shows none.
inline constexpr std::string_view kFirstFidoDate = "01 Jan 80  00:00:00";

// Reads "DD Mon YY  HH:MM:SS", and the older "Www DD Mon YY HH:MM" form.
// Years 80-99 are 19xx, 00-79 are 20xx. Nothing for text that is no date.
std::optional<DateStamp> ParseFidoDate(std::string_view text);

// "DD Mon YY  HH:MM:SS" (19 characters) for a valid stamp; nothing otherwise.
std::optional<std::string> FormatFidoDate(DateStamp stamp);

// The local time of a calendar time as a stamp (years outside 1980-2107 give
// the zero stamp).
DateStamp StampOf(std::time_t when);

// A stamp whose day, month, hours, minutes and seconds are in range.
bool IsValidStamp(DateStamp stamp);

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_FIDO_DATE_H
