// JAM time stamps and the packed DateStamp of moduleapi/records.h.
//
// The message dates of a JAM header (DateWritten, DateReceived,
// DateProcessed) are Unix seconds of the LOCAL wall clock, stored as if that
// clock read UTC: 10:00 local is stored as the Unix time of 10:00 UTC. So a
// stamp is taken apart and put together with plain calendar arithmetic, no
// time zone involved. (DateCreated of the base header is real UTC instead.)
#ifndef LISTGATE_JAM_JAM_TIME_H
#define LISTGATE_JAM_JAM_TIME_H

#include <cstdint>
#include <ctime>

#include "moduleapi/records.h"

namespace listgate::jam {

// The wall clock of a JAM stamp, packed; seconds rounded down to even (the
// packing keeps two-second steps). Stamps before 1980 give the zero stamp.
DateStamp StampOfJamTime(std::uint32_t jamTime);

// The JAM stamp of a packed wall clock; 0 (no date) for a stamp that names no
// real moment (month 13, 30 February, hour 24, ...) or one past 2106-02-07
// 06:28:14, the last second a JAM stamp holds.
std::uint32_t JamTimeOfStamp(DateStamp stamp);

// The local wall clock at `when` (the TZ of the process) as JAM stores it;
// 0 outside 1970-2106.
std::uint32_t JamTimeOfLocal(std::time_t when);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_TIME_H
