// A JAM netmail area shared with a real tosser: crashmail, built from
// Debian's source with unsigned char by scripts/build-crashmail.sh (Debian's
// own binary cannot read most JAM bases). Skipped when it is not built.
//
//   * What we write, crashmail's SCAN exports to the right 4D address: a
//     Local netmail to a point, a header grown by ReplaceHeader (the point
//     removed), an empty text; a message we deleted stays home.
//   * What crashmail's TOSS writes, we read: names, 4D addresses, kludge
//     subfields, the text, attributes and the local-time dates.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "jam/jam_crc.h"
#include "jam/jam_time.h"
#include "tests/jam/jam_fixture.h"

namespace listgate::jam {
namespace {

using testing::JamFixture;
using testing::Netmail;

const std::string kPeers = LISTGATE_CRASHMAIL_DIR;

// One message of an outbound packet (FTS-0001 type 2).
struct Packed {
  std::string packetDest;  // net/node of the packet header
  std::string to, from, subject, text;
};

std::vector<Packed> ReadPacket(const std::vector<std::uint8_t>& bytes) {
  using fidonet::LoadLe16;
  std::vector<Packed> messages;
  if (bytes.size() < 58 || LoadLe16(bytes.data() + 18) != 2) return messages;
  const std::string dest = std::to_string(LoadLe16(bytes.data() + 22)) + "/" + std::to_string(LoadLe16(bytes.data() + 2));
  std::size_t at = 58;
  const auto field = [&] {
    std::string text;
    while (at < bytes.size() && bytes[at] != 0) text += static_cast<char>(bytes[at++]);
    ++at;
    return text;
  };
  while (at + 34 <= bytes.size() && LoadLe16(bytes.data() + at) == 2) {
    at += 34;
    Packed message;
    message.packetDest = dest;
    message.to = field();
    message.from = field();
    message.subject = field();
    message.text = field();
    messages.push_back(message);
  }
  return messages;
}

class CrashmailJamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kPeers + "/crashmail") || !std::filesystem::exists(kPeers + "/crashwrite")) {
      GTEST_SKIP() << "no crashmail in " << kPeers << " (scripts/build-crashmail.sh builds it)";
    }
    const std::string& d = fixture_.dir().path();
    for (const char* sub : {"in", "out", "tmp", "bad"}) std::filesystem::create_directory(d + "/" + sub);
    // Crash mail to a point goes to its boss; mail to 2:250/3's points is
    // routed to it; everything else goes to 2:240/5, our hub.
    std::ofstream(d + "/crashmail.prefs")
        << "SYSOP \"Sysop Ten\"\nLOGFILE \"" << d << "/crashmail.log\"\nLOGLEVEL 6\nDEFAULTZONE 2\n"
        << "INBOUND \"" << d << "/in\"\nOUTBOUND \"" << d << "/out\"\nTEMPDIR \"" << d << "/tmp\"\n"
        << "CREATEPKTDIR \"" << d << "/tmp\"\nPACKETDIR \"" << d << "/out\"\nFORCEINTL\nAKA 2:240/1\n"
        << "DOMAIN \"FidoNet\"\nNODE 2:240/5 \"\" \"\"\nNODE 2:250/3 \"\" \"\"\n"
        << "ROUTE \"2:250/3.*\" \"2:250/3\" 2:240/1\nROUTE \"*:*/*.*\" \"2:240/5\" 2:240/1\n"
        << "NETMAIL \"NETMAIL\" 2:240/1 JAM \"" << fixture_.base() << "\"\n"
        << "AREA \"BAD\" 2:240/1 MSG \"" << d << "/bad\"\n";
  }

  // Runs a peer in the area's folder, one hour east of UTC; its output is
  // kept in the folder for a failing test's message.
  int Run(const std::string& command) {
    const std::string& d = fixture_.dir().path();
    const int status = std::system(("cd '" + d + "' && TZ=UTC-1 " + kPeers + "/" + command + " >>peer.out 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string PeerOutput() const { return fixture_.dir().Read("peer.out") + fixture_.dir().Read("crashmail.log"); }

  std::vector<Packed> Outbound() const {
    std::vector<Packed> messages;
    for (const auto& item : std::filesystem::recursive_directory_iterator(fixture_.dir() / "out")) {
      if (!item.is_regular_file()) continue;
      std::ifstream in(item.path(), std::ios::binary);
      const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (const Packed& message : ReadPacket(bytes)) messages.push_back(message);
    }
    return messages;
  }

  JamFixture fixture_;
};

HeaderRecord To(const std::string& name, const std::string& address, const std::string& subject) {
  HeaderRecord header = Netmail("Sysop Ten", name, subject, kAttrLocal | kAttrTypeNet | kAttrPrivate);
  for (Subfield& subfield : header.subfields) {
    if (subfield.loId == kSubfieldDAddress) subfield.data = address;
  }
  return header;
}

TEST_F(CrashmailJamTest, ScanExportsWhatWeWroteToItsAddress) {
  {
    auto base = fixture_.Create();
    std::uint32_t number = 0;
    ASSERT_TRUE(base->AppendMessage(To("Anna Point", "2:250/3.7", "To a point"), "Hello point\r", number).ok());
    ASSERT_TRUE(base->AppendMessage(To("Ida Point", "2:250/3.9", "Readdressed"), "Point gone\r", number).ok());
    ASSERT_TRUE(base->AppendMessage(To("Bert Hub", "2:240/5", "Empty"), "", number).ok());
    ASSERT_TRUE(base->AppendMessage(To("Dora Gone", "2:240/5", "Deleted"), "Never sent\r", number).ok());
    // What readdressing does: the destination's point removed, so the header
    // changes size and is replaced.
    Message ida;
    ASSERT_TRUE(base->ReadMessage(2, ida).ok());
    for (Subfield& subfield : ida.header.subfields) {
      if (subfield.loId == kSubfieldDAddress) subfield.data = "2:250/3";
    }
    ASSERT_TRUE(base->ReplaceHeader(2, ida.header).ok());
    ASSERT_TRUE(base->DeleteMessage(4).ok());
    ASSERT_TRUE(base->Sync().ok());
  }
  ASSERT_EQ(Run("crashmail SETTINGS crashmail.prefs SCAN"), 0) << PeerOutput();

  std::map<std::string, Packed> sent;
  for (const Packed& message : Outbound()) sent[message.to] = message;
  ASSERT_EQ(sent.size(), 3u) << PeerOutput();
  const Packed& anna = sent["Anna Point"];
  EXPECT_EQ(anna.packetDest, "250/3");
  EXPECT_EQ(anna.from, "Sysop Ten");
  EXPECT_EQ(anna.subject, "To a point");
  EXPECT_NE(anna.text.find("\x01INTL 2:250/3 2:240/1\r"), std::string::npos) << anna.text;
  EXPECT_NE(anna.text.find("\x01TOPT 7\r"), std::string::npos) << anna.text;
  EXPECT_NE(anna.text.find("\x01MSGID: 2:240/1 6a1b2c3d\r"), std::string::npos) << anna.text;
  EXPECT_NE(anna.text.find("Hello point\r"), std::string::npos) << anna.text;
  const Packed& ida = sent["Ida Point"];
  EXPECT_EQ(ida.packetDest, "250/3");
  EXPECT_EQ(ida.text.find("TOPT"), std::string::npos) << ida.text;
  EXPECT_NE(ida.text.find("Point gone\r"), std::string::npos) << ida.text;
  EXPECT_EQ(sent["Bert Hub"].packetDest, "240/5");
  EXPECT_EQ(sent.count("Dora Gone"), 0u);

  // crashmail marked what it sent, and left a base we read without a fault.
  auto base = fixture_.Open(MessageBase::Access::kReadOnly);
  std::vector<IndexEntry> entries;
  ASSERT_TRUE(base->ListMessages(entries).ok());
  ASSERT_EQ(entries.size(), 3u);
  for (const IndexEntry& entry : entries) {
    Message message;
    ASSERT_TRUE(base->ReadMessage(entry.number, message).ok()) << entry.number;
    EXPECT_EQ(message.header.fixed.attribute & kAttrSent, kAttrSent) << entry.number;
  }
  BaseHeader header;
  ASSERT_TRUE(base->ReadBaseHeader(header).ok());
  EXPECT_EQ(header.activeMsgs, 3u);
}

TEST_F(CrashmailJamTest, TossWritesWhatWeRead) {
  fixture_.Create().reset();
  fixture_.dir().Write("text.txt",
                       "\x01REPLY: 2:240/1 6a1b2c3d\n\x01TZUTC: 0100\n\x01" "CHRS: LATIN-1 2\nHello from the hub.\nSecond line.\n");
  ASSERT_EQ(Run("crashwrite DIR in FROMNAME 'Carl Hub' FROMADDR 2:240/5.2 TONAME 'Sysop Ten' TOADDR 2:240/1 "
                "SUBJECT 'Tossed in' TEXT text.txt"),
            0)
      << PeerOutput();
  // The packet's date is the wall clock one hour east of UTC.
  const std::int64_t wallClock = static_cast<std::int64_t>(std::time(nullptr)) + 3600;
  ASSERT_EQ(Run("crashmail SETTINGS crashmail.prefs TOSS NOSECURITY"), 0) << PeerOutput();

  auto base = fixture_.Open(MessageBase::Access::kReadOnly);
  Message message;
  const Status status = base->ReadMessage(1, message);
  ASSERT_TRUE(status.ok()) << status.reason() << "\n" << PeerOutput();
  const HeaderRecord& header = message.header;
  EXPECT_EQ(header.First(kSubfieldSenderName), "Carl Hub");
  EXPECT_EQ(header.First(kSubfieldReceiverName), "Sysop Ten");
  EXPECT_EQ(header.First(kSubfieldSubject), "Tossed in");
  EXPECT_EQ(header.First(kSubfieldOAddress), "2:240/5.2");
  EXPECT_EQ(header.First(kSubfieldDAddress), "2:240/1");
  EXPECT_EQ(header.First(kSubfieldReplyId), "2:240/1 6a1b2c3d");
  EXPECT_EQ(header.First(kSubfieldMsgId).substr(0, 10), "2:240/5.2 ");
  EXPECT_EQ(header.fixed.msgIdCrc, JamCrc(header.First(kSubfieldMsgId)));
  EXPECT_EQ(header.fixed.replyCrc, JamCrc("2:240/1 6a1b2c3d"));
  std::vector<std::string> kludges;
  for (const Subfield& subfield : header.subfields) {
    if (subfield.loId == kSubfieldFtsKludge) kludges.push_back(subfield.data);
  }
  EXPECT_EQ(kludges, (std::vector<std::string>{"TZUTC: 0100", "CHRS: LATIN-1 2"}));
  EXPECT_EQ(message.text, "Hello from the hub.\rSecond line.\r");
  EXPECT_EQ(message.index.userCrc, 0xFF7DB503u);  // "Sysop Ten", as the JAM document's example
  EXPECT_EQ(header.fixed.attribute & (kAttrTypeNet | kAttrLocal), kAttrTypeNet);
  EXPECT_NEAR(static_cast<double>(header.fixed.dateWritten), static_cast<double>(wallClock), 120.0);
  const DateStamp written = StampOfJamTime(header.fixed.dateWritten);
  EXPECT_EQ(JamTimeOfStamp(written), header.fixed.dateWritten & ~1u);
}

}  // namespace
}  // namespace listgate::jam
