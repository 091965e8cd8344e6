// The DateTime text of a message header and the packed DateStamp.
#ifndef LISTGATE_MSGAREA_FIDO_DATE_H
#define LISTGATE_MSGAREA_FIDO_DATE_H

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "host/records.h"

namespace listgate::msgarea {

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

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_FIDO_DATE_H
