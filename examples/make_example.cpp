// Writes the example's nodelist index and netmail area into a directory:
//   NODEX.ndx          a small nodelist index (net 2:240 and one point)
//   netmail/N.msg      one message for each outcome of a screen run
// Usage: make_example <directory>
//        make_example <directory> <messages> <nodes> [msg|jam]
// The second form writes an area for timings instead: <nodes> nodes in the
// index (40,000 make three levels) and <messages> messages, most of them
// between listed nodes, a tenth each to and from unlisted ones, some with
// both ends unlisted and some crash mail to unlisted points; as netmail/N.msg
// (msg, the default) or, with jam, the same messages as the JAM base
// netmail.jhr, .jdt, .jdx, .jlr (no netmail folder, so that "Netmail netmail"
// names the base).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "fidonet/fido_date.h"
#include "jam/jam_netmail.h"
#include "jam/message_base.h"
#include "msgarea/message_file.h"
#include "nodelist/index_writer.h"

namespace {

using listgate::MessageHeader;
using listgate::NodeAddress;

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct Example {
  const char* from;
  NodeAddress orig;
  const char* to;
  NodeAddress dest;
  const char* subject;
  std::uint32_t attr;
  const char* text;
};

MessageHeader HeaderOf(const Example& example) {
  MessageHeader header{};
  std::strncpy(header.from, example.from, sizeof header.from - 1);
  std::strncpy(header.to, example.to, sizeof header.to - 1);
  std::strncpy(header.subject, example.subject, sizeof header.subject - 1);
  header.orig = example.orig;
  header.dest = example.dest;
  header.attr = example.attr;
  header.written = listgate::fidonet::StampOf(1765000000);
  return header;
}

void WriteMessage(const std::filesystem::path& path, const Example& example, std::uint32_t serial) {
  const auto message = listgate::msgarea::ComposeNotice(HeaderOf(example), example.text, serial, 1765000000);
  WriteFile(path, listgate::msgarea::SerializeStoredMessage(message));
}

// The same message as a mail editor would store it in a JAM base: the
// addresses, names, subject and MSGID in subfields, Local and TypeNet.
listgate::jam::NewMessage JamMessage(const Example& example, std::uint32_t serial) {
  return listgate::jam::ComposeNotice(HeaderOf(example), example.text, serial, 1765000000);
}

void Check(const listgate::jam::Status& status, const std::string& what) {
  if (!status.ok()) throw std::runtime_error(what + ": " + status.reason());
}

// Nodes 1:1/1 upwards, 100 to a net, nets 1 to 400 in each zone from 1 on.
NodeAddress NthNode(unsigned n) {
  return NodeAddress{static_cast<std::uint16_t>(1 + n / 40000), static_cast<std::uint16_t>(1 + (n / 100) % 400),
                     static_cast<std::uint16_t>(1 + n % 100), 0};
}

int WriteSpeedArea(const std::filesystem::path& directory, unsigned messages, unsigned nodes, bool jam) {
  std::vector<listgate::nodelist::IndexRecord> records;
  for (unsigned n = 0; n < nodes; ++n) records.push_back({NthNode(n), false, static_cast<std::int32_t>(n * 64)});
  WriteFile(directory / "NODEX.ndx", listgate::nodelist::BuildIndexFile(records));
  const NodeAddress unlisted{9, 999, 9, 0};
  std::string body;
  for (int line = 0; line < 12; ++line) body += "A line of an ordinary netmail message, some seventy characters long.\r";
  std::unique_ptr<listgate::jam::MessageBase> base;
  std::vector<listgate::jam::NewMessage> batch;
  if (jam) {
    Check(listgate::jam::MessageBase::Create((directory / "netmail").string(), 1765000000, base), "create");
    Check(base->Lock(), "lock");
  } else {
    std::filesystem::create_directories(directory / "netmail");
  }
  std::uint32_t seed = 12345;
  for (unsigned i = 0; i < messages; ++i) {
    seed = seed * 1103515245u + 12345u;
    const NodeAddress a = NthNode((seed >> 8) % nodes), b = NthNode((seed >> 3) % nodes);
    const unsigned kind = i % 20;
    Example example{"Anna Sender", a, "Bert Recipient", b, "Speed", listgate::ATTR_LOCAL, body.c_str()};
    if (kind == 0 || kind == 1) example.dest = unlisted;                          // return notice
    if (kind == 2 || kind == 3) example.orig = unlisted;                          // forward notice
    if (kind == 4) example.orig = example.dest = unlisted;                        // flagged
    if (kind == 5) example.dest.point = 42, example.attr |= listgate::ATTR_CRASH;  // readdressed
    if (!jam) {
      WriteMessage(directory / "netmail" / (std::to_string(i + 2) + ".msg"), example, i + 1);
      continue;
    }
    batch.push_back(JamMessage(example, i + 1));
    if (batch.size() == 1000 || i + 1 == messages) {
      std::vector<std::uint32_t> numbers;
      Check(base->AppendMessages(std::move(batch), numbers), "append");
      batch.clear();
    }
  }
  if (base) Check(base->Sync(), "sync");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: make_example <directory> [<messages> <nodes> [msg|jam]]\n");
    return 2;
  }
  const std::filesystem::path directory = argv[1];
  if (argc >= 4) {
    const std::string kind = argc == 5 ? argv[4] : "msg";
    if (kind != "msg" && kind != "jam") {
      std::fprintf(stderr, "make_example: the area is msg or jam, not %s\n", kind.c_str());
      return 2;
    }
    const unsigned long messages = std::strtoul(argv[2], nullptr, 10), nodes = std::strtoul(argv[3], nullptr, 10);
    if (messages == 0 || nodes == 0 || nodes > 160000 || messages > 1000000) {
      std::fprintf(stderr, "make_example: 1 to 1000000 messages, 1 to 160000 nodes\n");
      return 2;
    }
    std::filesystem::create_directories(directory);
    return WriteSpeedArea(directory, static_cast<unsigned>(messages), static_cast<unsigned>(nodes), kind == "jam");
  }
  std::filesystem::create_directories(directory / "netmail");

  // The nodelist: our node 2:240/1, nodes 2:240/5 and 2:240/9, node 2:250/3
  // with its point 2:250/3.7.
  const std::vector<listgate::nodelist::IndexRecord> records = {
      {{2, 240, 1, 0}, false, 0},   {{2, 240, 5, 0}, false, 64},  {{2, 240, 9, 0}, false, 128},
      {{2, 250, 3, 0}, false, 192}, {{2, 250, 3, 7}, true, 256},
  };
  WriteFile(directory / "NODEX.ndx", listgate::nodelist::BuildIndexFile(records));

  using listgate::ATTR_CRASH;
  using listgate::ATTR_HOLD_FOR_PICKUP;
  using listgate::ATTR_LOCAL;
  using listgate::ATTR_PRIVATE;
  const std::vector<Example> examples = {
      {"Anna Listed", {2, 240, 5, 0}, "Bert Listed", {2, 240, 9, 0}, "Both ends listed", ATTR_LOCAL | ATTR_PRIVATE,
       "Both of us are in the nodelist: this one goes out as it is.\r"},
      {"Carl Sender", {2, 240, 5, 0}, "Dora Nowhere", {2, 999, 4, 0}, "To a node that is gone", ATTR_LOCAL,
       "2:999/4 is in no nodelist: I get a return notice, and this one stays here Sent and Orphan.\r"},
      {"Emil Unknown", {2, 998, 1, 0}, "Bert Listed", {2, 240, 9, 0}, "From a node nobody knows", ATTR_LOCAL,
       "2:998/1 is in no nodelist: Bert gets a forward notice with this text.\r"},
      {"Fred Nowhere", {2, 998, 1, 0}, "Gina Nowhere", {2, 999, 4, 0}, "Both ends unlisted", ATTR_LOCAL,
       "Neither end is listed: the message is only flagged.\r"},
      {"Hans Crash", {2, 240, 5, 0}, "Ida Point", {2, 250, 3, 9}, "Crash mail to an unlisted point",
       ATTR_LOCAL | ATTR_CRASH, "Point 9 of 2:250/3 is unlisted: the crash mail is readdressed to its boss.\r"},
      {"Jan Point", {2, 240, 5, 0}, "Kai Point", {2, 250, 3, 7}, "Crash mail to a listed point",
       ATTR_LOCAL | ATTR_CRASH, "Point 7 of 2:250/3 is listed: this one goes out as it is.\r"},
      {"Lea Hold", {2, 240, 5, 0}, "Dora Nowhere", {2, 999, 4, 0}, "Held for pickup",
       ATTR_LOCAL | ATTR_HOLD_FOR_PICKUP, "Held mail is not screened.\r"},
  };
  std::uint32_t number = 2;  // 1.msg is the tosser's high-water record
  std::uint32_t serial = 0x65000000;
  for (const Example& example : examples) {
    WriteMessage(directory / "netmail" / (std::to_string(number++) + ".msg"), example, serial++);
  }
  // A damaged file: shorter than a header. It is logged and left alone.
  WriteFile(directory / "netmail" / (std::to_string(number++) + ".msg"),
            std::vector<std::uint8_t>(100, static_cast<std::uint8_t>('x')));
  return 0;
}
