// Builds the bytes of a *.MSG file field by field, so that tests can write
// exactly what a tosser or an editor would (or a damaged variant).
#ifndef LISTGATE_TESTS_SUPPORT_RAW_MESSAGE_H
#define LISTGATE_TESTS_SUPPORT_RAW_MESSAGE_H

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fidonet/little_endian.h"
#include "moduleapi/records.h"
#include "msgarea/message_file.h"

namespace listgate::testing {

struct RawMessage {
  std::string from = "Anna Sender", to = "Bert Recipient", subject = "Hello";
  std::string dateTime = "14 Mar 95  13:45:09";
  std::uint16_t origNet = 240, origNode = 5, destNet = 250, destNode = 3;
  // Bytes 176-183: zones and points (FTS-0001 style) or two DOS stamps.
  std::array<std::uint16_t, 4> words = {2, 2, 0, 0};
  std::uint16_t attr = ATTR_LOCAL, replyTo = 0;
  std::string text = "\x01INTL 2:250/3 2:240/5\rHello there.\r";
  bool endsWithNul = true;
  std::string afterNul;  // stale bytes some tools leave behind the NUL

  // Fields that need raw bytes (names without a NUL, stale bytes after it).
  std::vector<std::uint8_t> Bytes() const {
    std::vector<std::uint8_t> bytes(msgarea::kHeaderSize, 0);
    auto put = [&](std::size_t offset, std::size_t width, const std::string& value) {
      std::copy_n(value.begin(), std::min(width, value.size()), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    put(msgarea::kFromOffset, msgarea::kFromSize, from);
    put(msgarea::kToOffset, msgarea::kToSize, to);
    put(msgarea::kSubjectOffset, msgarea::kSubjectSize, subject);
    put(msgarea::kDateTimeOffset, msgarea::kDateTimeSize, dateTime);
    fidonet::StoreLe16(bytes.data() + msgarea::kOrigNetOffset, origNet);
    fidonet::StoreLe16(bytes.data() + msgarea::kOrigNodeOffset, origNode);
    fidonet::StoreLe16(bytes.data() + msgarea::kDestNetOffset, destNet);
    fidonet::StoreLe16(bytes.data() + msgarea::kDestNodeOffset, destNode);
    for (std::size_t i = 0; i < words.size(); ++i) fidonet::StoreLe16(bytes.data() + 176 + 2 * i, words[i]);
    fidonet::StoreLe16(bytes.data() + msgarea::kReplyToOffset, replyTo);
    fidonet::StoreLe16(bytes.data() + msgarea::kAttributeOffset, attr);
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (endsWithNul) bytes.push_back(0);
    bytes.insert(bytes.end(), afterNul.begin(), afterNul.end());
    return bytes;
  }
};

// A high-water record as CrashMail keeps it in 1.msg: no address, no text,
// the mark in replyTo.
inline RawMessage HighWaterRecord(std::uint16_t mark) {
  RawMessage raw;
  raw.from = "CrashMail II";
  raw.to = "All";
  raw.subject = "HighWater mark";
  raw.origNet = raw.origNode = raw.destNet = raw.destNode = 0;
  raw.words = {0, 0, 0, 0};
  raw.attr = 0x0009;  // Sent, Private
  raw.replyTo = mark;
  raw.text = "";
  raw.endsWithNul = false;
  return raw;
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_RAW_MESSAGE_H
