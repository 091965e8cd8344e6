// The CRC-32 that JAM keeps of names and message ids: the .jdx UserCRC of the
// receiver, the MSGIDcrc and REPLYcrc of a header, password CRCs.
//
// The reflected polynomial edb88320 of Zmodem and zlib, seeded with ffffffff
// and, unlike zlib, never inverted at the end. Only the letters A-Z are
// lowered first; every other byte (accented letters included) counts as it
// is. Example: "Sysop Ten" gives 0xff7db503; the empty string gives ffffffff,
// the value JAM also uses for "none".
#ifndef LISTGATE_JAM_JAM_CRC_H
#define LISTGATE_JAM_JAM_CRC_H

#include <cstdint>
#include <string_view>

namespace listgate::jam {

std::uint32_t JamCrc(std::string_view text);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_CRC_H
