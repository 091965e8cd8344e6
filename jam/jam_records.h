// The records of a JAM base as values, and the one layer that turns them into
// bytes and back (layouts in jam/jam_layout.h).
//
// Decoders take the bytes present and never read past them: a count or a
// length is checked against the room left before it is used. A decoder that
// fails leaves a one-line reason and no partial result the caller may trust.
#ifndef LISTGATE_JAM_JAM_RECORDS_H
#define LISTGATE_JAM_JAM_RECORDS_H

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jam/jam_layout.h"

namespace listgate::jam {

// The fields of the 1024-byte block at the start of .jhr.
struct BaseHeader {
  std::uint32_t dateCreated = 0;
  std::uint32_t modCounter = 0;
  std::uint32_t activeMsgs = 0;
  std::uint32_t passwordCrc = kNone;
  std::uint32_t baseMsgNum = 1;
};

// The 76-byte fixed part of a message header. Signature and SubfieldLen are
// not kept here: the signature is a constant, and SubfieldLen is what the
// subfields that come with the header add up to.
struct FixedHeader {
  std::uint16_t revision = kRevision;
  std::uint16_t reservedWord = 0;
  std::uint32_t timesRead = 0;
  std::uint32_t msgIdCrc = kNone;
  std::uint32_t replyCrc = kNone;
  std::uint32_t replyTo = 0;
  std::uint32_t reply1st = 0;
  std::uint32_t replyNext = 0;
  std::uint32_t dateWritten = 0;    // local wall clock stored as if UTC (jam/jam_time.h)
  std::uint32_t dateReceived = 0;
  std::uint32_t dateProcessed = 0;
  std::uint32_t messageNumber = 0;
  std::uint32_t attribute = 0;      // kAttr* bits
  std::uint32_t attribute2 = 0;
  std::uint32_t txtOffset = 0;
  std::uint32_t txtLen = 0;
  std::uint32_t passwordCrc = kNone;
  std::uint32_t cost = 0;

  bool deleted() const { return (attribute & kAttrDeleted) != 0; }
  friend bool operator==(const FixedHeader&, const FixedHeader&) = default;
};

struct Subfield {
  std::uint16_t loId = 0;  // kSubfield*
  std::uint16_t hiId = 0;
  std::string data;        // raw bytes, no NUL added
  friend bool operator==(const Subfield&, const Subfield&) = default;
};

// A whole message header: the fixed part and its subfields, in stored order.
struct HeaderRecord {
  FixedHeader fixed;
  std::vector<Subfield> subfields;

  // The data of the first subfield of kind `loId`; empty when there is none.
  std::string_view First(std::uint16_t loId) const;
  bool Has(std::uint16_t loId) const;
  friend bool operator==(const HeaderRecord&, const HeaderRecord&) = default;
};

// One .jdx slot.
struct IndexRecord {
  std::uint32_t userCrc = kNone;
  std::uint32_t hdrOffset = kNone;

  // A deleted slot has both fields ffffffff; HdrOffset ffffffff alone is
  // enough to say the number has no header any more.
  bool hasHeader() const { return hdrOffset != kNone; }
  friend bool operator==(const IndexRecord&, const IndexRecord&) = default;
};

// --- Base header --------------------------------------------------------------
// Fails with "base header shorter than 1024 bytes (N)" or "bad signature in
// the base header".
bool DecodeBaseHeader(std::span<const std::uint8_t> bytes, BaseHeader& header, std::string& reason);
// The whole 1024-byte block, reserved bytes zero.
std::array<std::uint8_t, kBaseHeaderSize> EncodeBaseHeader(const BaseHeader& header);

// --- Message header -----------------------------------------------------------
// Decodes the first 76 bytes and answers the SubfieldLen they give. Fails with
// "header shorter than 76 bytes", "bad signature" or "unknown revision N".
bool DecodeFixedHeader(std::span<const std::uint8_t> bytes, FixedHeader& header, std::uint32_t& subfieldLen,
                       std::string& reason);
std::array<std::uint8_t, kFixedHeaderSize> EncodeFixedHeader(const FixedHeader& header, std::uint32_t subfieldLen);

// Decodes exactly the SubfieldLen bytes that follow a fixed part. Fails with
// "subfield runs past its header" when a subfield's head or its DatLen bytes
// do not fit in what is left of `bytes`.
bool DecodeSubfields(std::span<const std::uint8_t> bytes, std::vector<Subfield>& subfields, std::string& reason);
std::vector<std::uint8_t> EncodeSubfields(const std::vector<Subfield>& subfields);

// What EncodeSubfields would produce, in bytes (64 bits: it cannot overflow).
std::uint64_t SubfieldBytes(const std::vector<Subfield>& subfields);

// Fixed part and subfields together; SubfieldLen is the subfields' size.
// REQUIRES: SubfieldBytes(record.subfields) <= kMaxSubfieldLen.
std::vector<std::uint8_t> EncodeHeaderRecord(const HeaderRecord& record);

// A header held in memory whole (a test's or a fuzzer's bytes): the fixed
// part, then its subfields bounded by SubfieldLen against the bytes present
// ("subfields run past the end of the bytes") and against kMaxSubfieldLen
// ("SubfieldLen N is larger than 1048576").
bool DecodeHeaderRecord(std::span<const std::uint8_t> bytes, HeaderRecord& record, std::string& reason);

// --- Index record ----------------------------------------------------------------
IndexRecord DecodeIndexRecord(std::span<const std::uint8_t, kIndexRecordSize> bytes);
std::array<std::uint8_t, kIndexRecordSize> EncodeIndexRecord(const IndexRecord& record);

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_JAM_RECORDS_H
