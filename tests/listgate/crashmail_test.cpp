// End to end with a real tosser (Debian's crashmail): a packet of netmail is
// tossed into the *.MSG area, messages written on our system are added as a
// mail editor writes them, listgate screen runs, then crashmail scans the
// area and packs what it exports. The packets must carry the notices to the
// right 4D addresses and the readdressed crash mail without its point; the
// bounced messages must stay (Sent and Orphan) or be gone (Kill); a second
// screen run must screen nothing.
//
// Tossed mail lands in the area only when it is addressed to one of our own
// addresses (transit mail is routed straight on), and a scan exports only
// Local mail; so the messages that leave are the editor's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "fidonet/little_endian.h"
#include "msgarea/kludges.h"
#include "tests/support/outbound_packets.h"
#include "tests/support/run_process.h"
#include "tests/support/screen_fixture.h"

namespace listgate::testing {
namespace {

constexpr const char* kCrashmail = "/usr/bin/crashmail";
constexpr const char* kCrashwrite = "/usr/bin/crashwrite";

class CrashmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kCrashmail) || !std::filesystem::exists(kCrashwrite)) {
      GTEST_SKIP() << "crashmail is not installed (scripts/install-deps.sh installs it)";
    }
    for (const char* sub : {"in", "out", "tmp", "bad"}) std::filesystem::create_directory(area_.path(sub));
    std::ofstream(area_.path("crashmail.prefs"))
        << "SYSOP \"Test Sysop\"\nLOGFILE \"" << area_.path("crashmail.log") << "\"\nLOGLEVEL 6\nDEFAULTZONE 2\n"
        << "INBOUND \"" << area_.path("in") << "\"\nOUTBOUND \"" << area_.path("out") << "\"\n"
        << "TEMPDIR \"" << area_.path("tmp") << "\"\nCREATEPKTDIR \"" << area_.path("tmp") << "\"\n"
        << "PACKETDIR \"" << area_.path("out") << "\"\nFORCEINTL\nAKA 2:240/1\nDOMAIN \"FidoNet\"\n"
        << "NODE 2:240/5 \"\" \"\"\nNODE 2:240/9 \"\" \"\"\nNODE 2:250/3 \"\" \"\"\nNODE 2:240/1.3 \"\" \"\"\n"
        << "ROUTE \"2:240/1.3\" \"2:240/1.3\" 2:240/1\nROUTE \"2:250/3.*\" \"2:250/3\" 2:240/1\n"
        << "ROUTE \"2:240/5.*\" \"2:240/5\" 2:240/1\nROUTE \"*:*/*.*\" \"2:240/9\" 2:240/1\n"
        << "NETMAIL \"NETMAIL\" 2:240/1 MSG \"" << area_.netmail() << "\"\n"
        << "AREA \"BAD\" 2:240/1 MSG \"" << area_.path("bad") << "\"\n";
    std::ofstream(area_.path("text.txt")) << "Hello from the hub.\n";
  }

  ProcessResult Crashmail(const std::string& arguments) {
    return RunIn(area_.path(""), std::string(kCrashmail) + " SETTINGS crashmail.prefs " + arguments);
  }

  ProcessResult Screen() { return RunIn(area_.path(""), CommandPath() + " screen --verbose"); }

  std::vector<PackedMessage> Outbound() { return testing::Outbound(area_.path("out")); }

  void Run(bool kill) {
    // A packet from our hub: netmail for us from a listed node.
    ASSERT_EQ(RunIn(area_.path(""), std::string(kCrashwrite) +
                                         " DIR in FROMNAME Carl FROMADDR 2:240/5 TONAME Sysop TOADDR 2:240/1 "
                                         "SUBJECT Tossed TEXT text.txt")
                  .exitCode,
              0);
    ASSERT_EQ(Crashmail("TOSSDIR in NOSECURITY").exitCode, 0);
    ASSERT_EQ(area_.Messages().size(), 1u) << "the tossed message is in the area";

    // What a mail editor on our system writes: Local, not Sent.
    constexpr std::uint16_t kLocal = ATTR_LOCAL, kCrashLocal = ATTR_LOCAL | ATTR_CRASH;
    area_.Put("10.msg", Netmail("Point User", {2, 240, 1, 3}, "Dora", {2, 999, 4, 0}, kLocal, "To a gone node\r", 10));
    area_.Put("11.msg", Netmail("Sysop", {2, 998, 1, 0}, "Bert", {2, 240, 9, 0}, kLocal, "From an unlisted AKA\r", 11));
    area_.Put("12.msg", Netmail("Sysop", {2, 240, 1, 0}, "Ida", {2, 250, 3, 9}, kCrashLocal, "Crash to a point\r", 12));
    area_.Put("13.msg", Netmail("Sysop", {2, 240, 1, 0}, "Kai", {2, 250, 3, 7}, kCrashLocal, "Listed point\r", 13));
    std::ofstream(area_.path("listgate.cfg"))
        << "Address 2:240/1\nNetmail " << area_.netmail() << "\nLog " << area_.path("listgate.log")
        << "\nListGate Nodelist " << area_.path("NODEX.ndx") << "\n" << (kill ? "ListGate Kill\n" : "");

    const ProcessResult screened = Screen();
    ASSERT_EQ(screened.exitCode, 0) << screened.err;
    EXPECT_NE(screened.out.find("listgate screen: 5 screened, 2 notices"), std::string::npos) << screened.out;

    const ProcessResult scan = Crashmail("SCAN");
    ASSERT_EQ(scan.exitCode, 0) << scan.out;

    std::set<std::string> sent;
    for (const PackedMessage& message : Outbound()) sent.insert(message.to + " " + fidonet::AddressText(message.dest));
    // The return notice to the point that wrote 10.msg, the forward notice to
    // the recipient of 11.msg, the readdressed crash mail to the boss without
    // TOPT, the crash mail to a listed point with it; nothing else.
    EXPECT_EQ(sent, (std::set<std::string>{"Point User 2:240/1.3", "Bert 2:240/9", "Ida 2:250/3", "Kai 2:250/3.7"}));
    EXPECT_EQ(Outbound().size(), 4u);  // the bounced messages themselves did not leave
    for (const PackedMessage& message : Outbound()) {
      if (message.to == "Ida") {
        EXPECT_EQ(message.packetDest, "250/3");
        EXPECT_EQ(message.text.find("\x01TOPT"), std::string::npos);
      }
      if (message.to == "Point User" || (message.to == "Bert")) {
        EXPECT_EQ(message.from, "ListGate");
        EXPECT_NE(message.text.find("\x01MSGID: 2:240/1 "), std::string::npos);
      }
    }

    const auto area = area_.Messages();
    for (const char* bounced : {"10.msg", "11.msg"}) {
      if (kill) {
        EXPECT_FALSE(area.count(bounced)) << bounced;
      } else {
        ASSERT_TRUE(area.count(bounced)) << bounced;
        EXPECT_EQ(fidonet::LoadLe16(area.at(bounced).data() + msgarea::kAttributeOffset) & (ATTR_SENT | ATTR_ORPHAN), ATTR_SENT | ATTR_ORPHAN) << bounced;
      }
    }

    const ProcessResult again = Screen();
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("listgate screen: 0 screened"), std::string::npos) << again.out;
  }

  ScreenFixture area_;
};

TEST_F(CrashmailTest, NoticesLeaveAndBouncedMessagesStaySentAndOrphan) { Run(false); }

TEST_F(CrashmailTest, NoticesLeaveAndBouncedMessagesAreGoneWithKill) { Run(true); }

}  // namespace
}  // namespace listgate::testing
