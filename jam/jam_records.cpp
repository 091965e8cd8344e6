/*
 * Turns the bytes of a JAM message base into structs and back: the base header block, message
 * headers with their subfields, and index records. Nothing here touches a file; callers bring the
 * bytes and take the results. Decoders of variable input check sizes before they load, and answer
 * false with a `reason` when the bytes don't hold. A message header is read in two steps, the
 * fixed part giving the length that bounds the subfield walk, and written the other way round,
 * because the fixed part must state the size of the encoded subfields.
 */
#include "jam/jam_records.h"

#include <algorithm>
#include <cstring>

#include "fidonet/little_endian.h"

namespace listgate::jam {
namespace {

using fidonet::AppendLe16;
using fidonet::AppendLe32;
using fidonet::LoadLe16;
using fidonet::LoadLe32;
using fidonet::StoreLe16;
using fidonet::StoreLe32;

// Reads four bytes at `at` unconditionally, so both callers compare the size of their input first.
bool HasSignature(const std::uint8_t* at) { return std::equal(kSignature.begin(), kSignature.end(), at); }

}  // namespace

// Gives a view into the record's own string, good only while that subfield lives unchanged. An
// absent kind and a stored one with no data both come back empty; Has() tells them apart. Where a
// kind occurs more than once, the earliest stored wins.
std::string_view HeaderRecord::First(std::uint16_t loId) const {
  for (const Subfield& subfield : subfields) {
    if (subfield.loId == loId) return subfield.data;
  }
  return {};
}

bool HeaderRecord::Has(std::uint16_t loId) const {
  return std::any_of(subfields.begin(), subfields.end(), [loId](const Subfield& s) { return s.loId == loId; });
}

// On failure `header` is left as it was, since both checks come before the first load.
bool DecodeBaseHeader(std::span<const std::uint8_t> bytes, BaseHeader& header, std::string& reason) {
  // The whole block is demanded although the fields end at byte 24, so a file cut off inside the
  // reserved part is refused too.
  if (bytes.size() < kBaseHeaderSize) {
    reason = "base header shorter than 1024 bytes (" + std::to_string(bytes.size()) + ")";
    return false;
  }
  if (!HasSignature(bytes.data() + kBaseSignatureOffset)) {
    reason = "bad signature in the base header";
    return false;
  }
  header.dateCreated = LoadLe32(bytes.data() + kDateCreatedOffset);
  header.modCounter = LoadLe32(bytes.data() + kModCounterOffset);
  header.activeMsgs = LoadLe32(bytes.data() + kActiveMsgsOffset);
  header.passwordCrc = LoadLe32(bytes.data() + kBasePasswordCrcOffset);
  header.baseMsgNum = LoadLe32(bytes.data() + kBaseMsgNumOffset);
  return true;
}

// Bytes 24 to 1023 come out as zeros: BaseHeader has no place for the reserved part, so whatever a
// decoded block held there is not carried over.
std::array<std::uint8_t, kBaseHeaderSize> EncodeBaseHeader(const BaseHeader& header) {
  std::array<std::uint8_t, kBaseHeaderSize> bytes{};
  std::copy(kSignature.begin(), kSignature.end(), bytes.begin() + kBaseSignatureOffset);
  StoreLe32(bytes.data() + kDateCreatedOffset, header.dateCreated);
  StoreLe32(bytes.data() + kModCounterOffset, header.modCounter);
  StoreLe32(bytes.data() + kActiveMsgsOffset, header.activeMsgs);
  StoreLe32(bytes.data() + kBasePasswordCrcOffset, header.passwordCrc);
  StoreLe32(bytes.data() + kBaseMsgNumOffset, header.baseMsgNum);
  return bytes;
}

// `subfieldLen` is handed back as stored, not yet held against any limit or the bytes at hand;
// DecodeHeaderRecord does that. Input longer than 76 bytes is fine, as the subfields normally
// follow.
bool DecodeFixedHeader(std::span<const std::uint8_t> bytes, FixedHeader& header, std::uint32_t& subfieldLen,
                       std::string& reason) {
  if (bytes.size() < kFixedHeaderSize) {
    reason = "header shorter than 76 bytes (" + std::to_string(bytes.size()) + ")";
    return false;
  }
  const std::uint8_t* at = bytes.data();
  if (!HasSignature(at + kSignatureOffset)) {
    reason = "bad signature";
    return false;
  }
  header.revision = LoadLe16(at + kRevisionOffset);
  // The offsets below hold for this revision alone, so another one is refused before they are
  // used. `header.revision` has been overwritten by then, even though the call fails.
  if (header.revision != kRevision) {
    reason = "unknown revision " + std::to_string(header.revision);
    return false;
  }
  header.reservedWord = LoadLe16(at + kReservedWordOffset);
  subfieldLen = LoadLe32(at + kSubfieldLenOffset);
  header.timesRead = LoadLe32(at + kTimesReadOffset);
  header.msgIdCrc = LoadLe32(at + kMsgIdCrcOffset);
  header.replyCrc = LoadLe32(at + kReplyCrcOffset);
  header.replyTo = LoadLe32(at + kReplyToOffset);
  header.reply1st = LoadLe32(at + kReply1stOffset);
  header.replyNext = LoadLe32(at + kReplyNextOffset);
  header.dateWritten = LoadLe32(at + kDateWrittenOffset);
  header.dateReceived = LoadLe32(at + kDateReceivedOffset);
  header.dateProcessed = LoadLe32(at + kDateProcessedOffset);
  header.messageNumber = LoadLe32(at + kMessageNumberOffset);
  header.attribute = LoadLe32(at + kAttributeOffset);
  header.attribute2 = LoadLe32(at + kAttribute2Offset);
  header.txtOffset = LoadLe32(at + kTxtOffsetOffset);
  header.txtLen = LoadLe32(at + kTxtLenOffset);
  header.passwordCrc = LoadLe32(at + kPasswordCrcOffset);
  header.cost = LoadLe32(at + kCostOffset);
  return true;
}

// The subfield length is a parameter because FixedHeader doesn't keep it: it follows from the
// subfields and is worked out anew at every encoding.
std::array<std::uint8_t, kFixedHeaderSize> EncodeFixedHeader(const FixedHeader& header, std::uint32_t subfieldLen) {
  std::array<std::uint8_t, kFixedHeaderSize> bytes{};
  std::uint8_t* at = bytes.data();
  std::copy(kSignature.begin(), kSignature.end(), at + kSignatureOffset);
  StoreLe16(at + kRevisionOffset, header.revision);
  StoreLe16(at + kReservedWordOffset, header.reservedWord);
  StoreLe32(at + kSubfieldLenOffset, subfieldLen);
  StoreLe32(at + kTimesReadOffset, header.timesRead);
  StoreLe32(at + kMsgIdCrcOffset, header.msgIdCrc);
  StoreLe32(at + kReplyCrcOffset, header.replyCrc);
  StoreLe32(at + kReplyToOffset, header.replyTo);
  StoreLe32(at + kReply1stOffset, header.reply1st);
  StoreLe32(at + kReplyNextOffset, header.replyNext);
  StoreLe32(at + kDateWrittenOffset, header.dateWritten);
  StoreLe32(at + kDateReceivedOffset, header.dateReceived);
  StoreLe32(at + kDateProcessedOffset, header.dateProcessed);
  StoreLe32(at + kMessageNumberOffset, header.messageNumber);
  StoreLe32(at + kAttributeOffset, header.attribute);
  StoreLe32(at + kAttribute2Offset, header.attribute2);
  StoreLe32(at + kTxtOffsetOffset, header.txtOffset);
  StoreLe32(at + kTxtLenOffset, header.txtLen);
  StoreLe32(at + kPasswordCrcOffset, header.passwordCrc);
  StoreLe32(at + kCostOffset, header.cost);
  return bytes;
}

// Walks the subfields until the bytes are used up exactly; no bytes at all is a valid, empty list.
// With 20 bytes and a first DatLen of 5, `at` moves to 13, the 7 bytes left can't hold a head, and
// the whole list is refused.
bool DecodeSubfields(std::span<const std::uint8_t> bytes, std::vector<Subfield>& subfields, std::string& reason) {
  subfields.clear();
  std::size_t at = 0;
  while (at < bytes.size()) {
    // Can't wrap, as the loop runs only while `at` is below the size. The subtraction of the head
    // size below is likewise reached only when at least 8 bytes are left, and comparing against it
    // avoids a sum that a huge DatLen could overflow.
    const std::size_t left = bytes.size() - at;
    // Both the head and the data must fit in what is left, checked before
    // DatLen is used.
    if (left < kSubfieldHeadSize || LoadLe32(bytes.data() + at + kDatLenOffset) > left - kSubfieldHeadSize) {
      reason = "subfield runs past its header (at subfield byte " + std::to_string(at) + ")";
      // Drops the subfields already read, so a caller never sees half a list.
      subfields.clear();
      return false;
    }
    Subfield subfield;
    subfield.loId = LoadLe16(bytes.data() + at + kLoIdOffset);
    subfield.hiId = LoadLe16(bytes.data() + at + kHiIdOffset);
    const std::uint32_t datLen = LoadLe32(bytes.data() + at + kDatLenOffset);
    const auto* data = reinterpret_cast<const char*>(bytes.data() + at + kSubfieldHeadSize);
    subfield.data.assign(data, datLen);
    subfields.push_back(std::move(subfield));
    // Moves on by at least 8 bytes even when DatLen is 0, so the loop ends.
    at += kSubfieldHeadSize + datLen;
  }
  return true;
}

// The encoded size, heads included: data of 5 and 0 bytes gives 13 + 8 = 21. DecodeNotice adds the
// fixed 76 to this to find where the text starts (97 here), so it must agree with what
// EncodeSubfields writes.
std::uint64_t SubfieldBytes(const std::vector<Subfield>& subfields) {
  std::uint64_t total = 0;
  for (const Subfield& subfield : subfields) total += kSubfieldHeadSize + subfield.data.size();
  return total;
}

std::vector<std::uint8_t> EncodeSubfields(const std::vector<Subfield>& subfields) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(SubfieldBytes(subfields)));
  for (const Subfield& subfield : subfields) {
    AppendLe16(bytes, subfield.loId);
    AppendLe16(bytes, subfield.hiId);
    AppendLe32(bytes, static_cast<std::uint32_t>(subfield.data.size()));
    bytes.insert(bytes.end(), subfield.data.begin(), subfield.data.end());
  }
  return bytes;
}

// Subfields are encoded first because their total size goes into the fixed part.
std::vector<std::uint8_t> EncodeHeaderRecord(const HeaderRecord& record) {
  const std::vector<std::uint8_t> subfields = EncodeSubfields(record.subfields);
  const auto fixed = EncodeFixedHeader(record.fixed, static_cast<std::uint32_t>(subfields.size()));
  std::vector<std::uint8_t> bytes(kFixedHeaderSize + subfields.size());
  std::copy(fixed.begin(), fixed.end(), bytes.begin());
  std::copy(subfields.begin(), subfields.end(), bytes.begin() + kFixedHeaderSize);
  return bytes;
}

// Bytes after the last subfield are allowed and ignored; DecodeNotice relies on this, its text
// following the header directly. A failure can leave `record.fixed` already filled in.
bool DecodeHeaderRecord(std::span<const std::uint8_t> bytes, HeaderRecord& record, std::string& reason) {
  std::uint32_t subfieldLen = 0;
  if (!DecodeFixedHeader(bytes, record.fixed, subfieldLen, reason)) return false;
  if (subfieldLen > kMaxSubfieldLen) {
    reason = "SubfieldLen " + std::to_string(subfieldLen) + " is larger than " + std::to_string(kMaxSubfieldLen);
    return false;
  }
  // The subtraction can't wrap: DecodeFixedHeader has already refused anything under 76 bytes.
  if (subfieldLen > bytes.size() - kFixedHeaderSize) {
    reason = "subfields run past the end of the bytes";
    return false;
  }
  return DecodeSubfields(bytes.subspan(kFixedHeaderSize, subfieldLen), record.subfields, reason);
}

// The span's fixed extent settles the size, so there is nothing to fail. A deleted slot is
// returned like any other, with kNone in both fields, for the caller to recognise.
IndexRecord DecodeIndexRecord(std::span<const std::uint8_t, kIndexRecordSize> bytes) {
  return IndexRecord{LoadLe32(bytes.data() + kUserCrcOffset), LoadLe32(bytes.data() + kHdrOffsetOffset)};
}

std::array<std::uint8_t, kIndexRecordSize> EncodeIndexRecord(const IndexRecord& record) {
  std::array<std::uint8_t, kIndexRecordSize> bytes{};
  StoreLe32(bytes.data() + kUserCrcOffset, record.userCrc);
  StoreLe32(bytes.data() + kHdrOffsetOffset, record.hdrOffset);
  return bytes;
}

}  // namespace listgate::jam
