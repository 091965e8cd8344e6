// The messages of the type-2 packets (FTS-0001) a tosser's scan leaves in its
// outbound, with each one's 4D destination as the next tosser reads it:
// net/node from the packed header, zone from INTL, point from TOPT.
#ifndef LISTGATE_TESTS_SUPPORT_OUTBOUND_PACKETS_H
#define LISTGATE_TESTS_SUPPORT_OUTBOUND_PACKETS_H

#include <filesystem>
#include <string>
#include <vector>

#include "fidonet/little_endian.h"
#include "moduleapi/records.h"
#include "msgarea/kludges.h"
#include "tests/support/temp_dir.h"

namespace listgate::testing {

struct PackedMessage {
  std::string packetDest;  // net/node the packet is addressed to
  std::string to, from, subject, text;
  NodeAddress dest{};
};

inline std::string PacketString(const std::vector<std::uint8_t>& bytes, std::size_t& at) {
  std::string text;
  while (at < bytes.size() && bytes[at] != 0) text += static_cast<char>(bytes[at++]);
  ++at;
  return text;
}

// A 58-byte packet header, then packed messages (type 2, 34 bytes of header
// and four NUL-terminated strings each).
inline std::vector<PackedMessage> ReadPacket(const std::vector<std::uint8_t>& bytes) {
  using fidonet::LoadLe16;
  std::vector<PackedMessage> messages;
  if (bytes.size() < 58 || LoadLe16(bytes.data() + 18) != 2) return messages;
  const std::string packetDest =
      std::to_string(LoadLe16(bytes.data() + 22)) + "/" + std::to_string(LoadLe16(bytes.data() + 2));
  std::size_t at = 58;
  while (at + 34 <= bytes.size() && LoadLe16(bytes.data() + at) == 2) {
    PackedMessage message;
    message.packetDest = packetDest;
    message.dest.node = LoadLe16(bytes.data() + at + 4);
    message.dest.net = LoadLe16(bytes.data() + at + 8);
    at += 34;
    message.to = PacketString(bytes, at);
    message.from = PacketString(bytes, at);
    message.subject = PacketString(bytes, at);
    message.text = PacketString(bytes, at);
    const msgarea::Kludges kludges = msgarea::ReadKludges(message.text);
    message.dest.zone = kludges.intlDest ? kludges.intlDest->zone : 2;
    message.dest.point = kludges.toPoint;
    messages.push_back(message);
  }
  return messages;
}

// Every packed message under `folder`: *.pkt, or *.out/*.cut/*.hut
// (unpacked netmail in the outbound).
inline std::vector<PackedMessage> Outbound(const std::string& folder) {
  std::vector<PackedMessage> messages;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (!item.is_regular_file()) continue;
    for (PackedMessage& message : ReadPacket(ReadBytes(item.path().string()))) messages.push_back(message);
  }
  return messages;
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_OUTBOUND_PACKETS_H
