// Date stamps for notices.
#ifndef LISTGATE_NOTICES_DATE_STAMP_H
#define LISTGATE_NOTICES_DATE_STAMP_H

#include <ctime>

#include "moduleapi/records.h"

namespace listgate {

// Packs a local broken-down time: day, month+1, year-1980 (low 7 bits only),
// seconds/2 (a leap second gives 30), minutes, hours.
DateStamp PackDateStamp(const std::tm& local);

// The current local date and time. A clock that cannot be read or converted
// gives 1 January 1980, 00:00:00, the first moment a stamp can hold.
void StampNow(DateStamp* stamp);

}  // namespace listgate

#endif  // LISTGATE_NOTICES_DATE_STAMP_H
