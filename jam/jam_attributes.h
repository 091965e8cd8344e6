// JAM attribute bits and the FTS-0001 attribute word of a *.MSG header (the
// low 16 bits of MessageHeader::attr), and the ^AFLAGS words that stand for
// the JAM bits the word has no place for.
//
//   FTS-0001 word            JAM bit              ^AFLAGS word
//   0x0001 Private           Private 0x00000004   PVT
//   0x0002 Crash             Crash 0x00000100     CRA
//   0x0004 Received          Read 0x00000008      RCV
//   0x0008 Sent              Sent 0x00000010      SNT
//   0x0010 FileAttached      FileAttach 0x2000    FIL
//   0x0020 InTransit         InTransit 0x02       -
//   0x0040 Orphan            Orphan 0x00040000    -
//   0x0080 KillSent          KillSent 0x20        K/S
//   0x0100 Local             Local 0x01           -
//   0x0200 HoldForPickup     Hold 0x80            HLD
//   0x0400 (unused)          -                    -
//   0x0800 FileRequest       FileRequest 0x1000   FRQ
//   0x1000 ReturnReceiptReq  ReceiptReq 0x10000   RRQ
//   0x2000 IsReturnReceipt   -  (lost going to JAM)
//   0x4000 AuditRequest      -  (lost going to JAM)
//   0x8000 FileUpdateReq     -  (lost going to JAM)
//   -                        ArchiveSent 0x40     A/S
//   -                        Immediate 0x200      IMM
//   -                        Direct 0x400         DIR
//   -                        TruncFile 0x4000     TFS
//   -                        KillFile 0x8000      KFS
//   -                        ConfirmReq 0x20000   CFM
//   -                        FPU 0x00400000       FPU
//   -                        Locked 0x40000000    LOK
//
// Gate, Encrypt, Compress, Escaped, TypeLocal, TypeEcho, TypeNet, NoDisp and
// Deleted have neither a bit in the word nor a FLAGS word: they stay in JAM.
#ifndef LISTGATE_JAM_JAM_ATTRIBUTES_H
#define LISTGATE_JAM_JAM_ATTRIBUTES_H

#include <cstdint>
#include <string>
#include <string_view>

namespace listgate::jam {

// The FTS-0001 word of the JAM bits that have a place in it.
std::uint16_t FtsAttributesOf(std::uint32_t jamAttributes);

// The JAM bits of an FTS-0001 word; the word's bits without a JAM bit are
// dropped.
std::uint32_t JamAttributesOf(std::uint16_t ftsAttributes);

// The ^AFLAGS words of the JAM bits that have no place in the FTS-0001 word,
// separated by one blank, in the table's order; empty when there are none.
std::string FlagsWordsOf(std::uint32_t jamAttributes);

// The JAM bit of any ^AFLAGS word of the table ("DIR", "PVT", ...; exact
// upper case); 0 for a word without one.
std::uint32_t JamAttributeOfFlagsWord(std::string_view word);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_ATTRIBUTES_H
