// The nodelist's header CRC: CRC-16 with the polynomial x^16+x^12+x^5+1,
// starting at 0, most significant bit first (the XMODEM CRC).
#ifndef LISTGATE_COMPILER_CRC16_H
#define LISTGATE_COMPILER_CRC16_H

#include <cstdint>
#include <string_view>

namespace listgate::compiler {

std::uint16_t Crc16Xmodem(std::string_view bytes, std::uint16_t crc = 0);

}  // namespace listgate::compiler

#endif  // LISTGATE_COMPILER_CRC16_H
