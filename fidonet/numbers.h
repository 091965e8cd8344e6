// Numbers written as text in FidoNet files: addresses, nodelist fields,
// kludges, message file names, the Host's own records.
#ifndef LISTGATE_FIDONET_NUMBERS_H
#define LISTGATE_FIDONET_NUMBERS_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace listgate::fidonet {

// Decimal digits only (no sign, no blank, at least one digit) naming a value
// of at most `maximum`; leading zeros are allowed. Nothing for any other text.
std::optional<std::uint64_t> ParseDecimal(std::string_view digits, std::uint64_t maximum);

// The same for a 16-bit number, as every part of an address is.
std::optional<std::uint16_t> ParseDecimal16(std::string_view digits);

// Hexadecimal digits (either case), at least one, naming a value of at most
// `maximum`.
std::optional<std::uint64_t> ParseHex(std::string_view digits, std::uint64_t maximum);

// The serial of a MSGID ("<origin address> <serial>", FTS-0009): its last
// word in hexadecimal; 0 when it has none.
std::uint32_t MsgIdSerial(std::string_view msgid);

}  // namespace listgate::fidonet

#endif  // LISTGATE_FIDONET_NUMBERS_H
