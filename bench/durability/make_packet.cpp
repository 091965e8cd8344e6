// Packs the messages of a *.MSG folder into one packet (type 2+), as a hub
// would send them: what toss_bench.sh gives crashmail to toss, so that the
// tosser and `listgate screen` handle the same netmails.
//   make_packet FOLDER PACKET
// The packet goes from 2:240/5 to 2:240/1; each message keeps its header's
// names, subject, DateTime, net/node numbers and its text (its INTL, FMPT,
// TOPT and MSGID lines with it); of the attribute word, Private and Crash.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

void Put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

unsigned Get16(const std::string& bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

// A NUL-terminated string field of the header, within its width.
std::string Field(const std::string& bytes, std::size_t at, std::size_t width) {
  const std::string field = bytes.substr(at, width);
  return field.substr(0, field.find('\0'));
}

std::string PacketHeader() {
  std::string header;
  Put16(header, 5);     // origNode
  Put16(header, 1);     // destNode
  Put16(header, 2025);  // year
  Put16(header, 11);    // month, 0-11
  Put16(header, 6);     // day
  Put16(header, 12);    // hour
  Put16(header, 0);     // minute
  Put16(header, 0);     // second
  Put16(header, 0);     // baud
  Put16(header, 2);     // packet type
  Put16(header, 240);   // origNet
  Put16(header, 240);   // destNet
  header += '\xFE';     // product code (low): none registered
  header += '\x01';     // revision (major)
  header += std::string(8, '\0');  // no password
  Put16(header, 2);     // origZone (as QMail has it)
  Put16(header, 2);     // destZone
  Put16(header, 0);     // auxNet
  Put16(header, 0x0100);  // capability word, byte-swapped copy
  header += '\0';       // product code (high)
  header += '\0';       // revision (minor)
  Put16(header, 0x0001);  // capability word: type 2+
  Put16(header, 2);     // origZone
  Put16(header, 2);     // destZone
  Put16(header, 0);     // origPoint
  Put16(header, 0);     // destPoint
  header += std::string(4, '\0');  // product data
  return header;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_packet FOLDER PACKET\n");
    return 2;
  }
  std::map<unsigned long, fs::path> messages;
  for (const auto& item : fs::directory_iterator(argv[1])) {
    const std::string name = item.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".msg") messages[std::stoul(name)] = item.path();
  }
  std::string packet = PacketHeader();
  for (const auto& [number, path] : messages) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string bytes = read.str();
    if (bytes.size() < 190) continue;
    Put16(packet, 2);
    Put16(packet, Get16(bytes, 168));  // origNode
    Put16(packet, Get16(bytes, 166));  // destNode
    Put16(packet, Get16(bytes, 172));  // origNet
    Put16(packet, Get16(bytes, 174));  // destNet
    Put16(packet, Get16(bytes, 186) & 0x0003);
    Put16(packet, 0);  // cost
    std::string date = Field(bytes, 144, 20);
    date.resize(19, ' ');
    packet += date + '\0';
    packet += Field(bytes, 36, 36) + '\0';
    packet += Field(bytes, 0, 36) + '\0';
    packet += Field(bytes, 72, 72) + '\0';
    const std::string text = bytes.substr(190);
    packet += text.substr(0, text.find('\0')) + '\0';
  }
  Put16(packet, 0);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(packet.data(), static_cast<std::streamsize>(packet.size()));
  if (!out) {
    std::fprintf(stderr, "make_packet: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
