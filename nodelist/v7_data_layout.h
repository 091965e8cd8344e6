// Byte layout of the V7+ data files beside the index: NODEX.DAT (one record
// per listed system; every index value is a record's byte offset) and
// NODEX.DTP (the raw nodelist line of each system and the links between
// them). The one home of their offsets, for the compiler that writes them and
// the reader behind `listgate lookup`. Little-endian, no alignment.
//
//   DAT record                              DTP file
//   off  type  field                        off  type  field
//     0  s16   zone                           0  u16   header size (5)
//     2  s16   net                            2  u8    version (0)
//     4  s16   node                           3  u8    allFixSize (18)
//     6  s16   hub, or the point number       4  u8    addFixSize (6)
//              when the point flag is set     5  u16   top link: downs
//     8  u16   call cost                      7  u32   top link: first down
//    10  u16   message fee                   11        one entry per system:
//    12  u16   flags (kFlag... below)              u16 region, u16 hub,
//    14  u8    modem type                          u32 next same sysop,
//    15  u8    phone length                        u32 next same phone,
//    16  u8    password length                     u32 next at the same level,
//    17  u8    system name length                  u8 sysop number, u8 phone
//    18  u8    sysop name length                   number (allFixSize bytes);
//    19  u8    city length                         for a non-point u16 downs,
//    20  u8    packed text length                  u32 first down (addFixSize);
//    21  u8    baud rate / 300                     then u16 length and the
//    22        phone, password, packed text        raw line with its NUL
//              (system name, sysop name, city,     (the length counts it).
//              then in V7+ 8 upper-case hex        Links are DAT offsets,
//              digits: the DTP offset)             kNoLink for none.
//
// The packed text is nodelist/packed_text.h.
#ifndef LISTGATE_NODELIST_V7_DATA_LAYOUT_H
#define LISTGATE_NODELIST_V7_DATA_LAYOUT_H

#include <cstddef>
#include <cstdint>

namespace listgate::nodelist::dat {

inline constexpr std::size_t kZone = 0;
inline constexpr std::size_t kNet = 2;
inline constexpr std::size_t kNode = 4;
inline constexpr std::size_t kHubOrPoint = 6;
inline constexpr std::size_t kFlags = 12;
inline constexpr std::size_t kPhoneLength = 15;
inline constexpr std::size_t kPasswordLength = 16;
inline constexpr std::size_t kNameLength = 17;
inline constexpr std::size_t kSysopLength = 18;
inline constexpr std::size_t kCityLength = 19;
inline constexpr std::size_t kPackedLength = 20;
inline constexpr std::size_t kBaudBy300 = 21;
inline constexpr std::size_t kFixedSize = 22;

// The hex digits of the DTP offset behind the names in the packed text.
inline constexpr std::size_t kDtpOffsetDigits = 8;

// Flags of a record.
inline constexpr std::uint16_t kFlagHub = 0x1;
inline constexpr std::uint16_t kFlagHost = 0x2;
inline constexpr std::uint16_t kFlagRegion = 0x4;
inline constexpr std::uint16_t kFlagZone = 0x8;
inline constexpr std::uint16_t kFlagCrashMail = 0x10;
inline constexpr std::uint16_t kFlagPoint = 0x1000;

}  // namespace listgate::nodelist::dat

namespace listgate::nodelist::dtp {

inline constexpr std::size_t kHeaderSize = 5;
inline constexpr std::size_t kAllFixSizeAt = 3;
inline constexpr std::size_t kAddFixSizeAt = 4;
inline constexpr std::size_t kTopLinkSize = 6;
inline constexpr std::size_t kAllFixSize = 18;
inline constexpr std::size_t kAddFixSize = 6;
inline constexpr std::uint32_t kNoLink = 0xFFFFFFFFu;

}  // namespace listgate::nodelist::dtp

#endif  // LISTGATE_NODELIST_V7_DATA_LAYOUT_H
