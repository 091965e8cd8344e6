// End to end over a JAM netmail area, with two independent JAM tools:
// crashmail built from Debian's source with unsigned char
// (scripts/build-crashmail.sh; Debian's own binary reads JAM integers through
// a signed char and mangles JAM on x86), and Debian's jamnntpd.
//
// Three rounds of a mail script, as a system runs it over time: crashmail
// tosses what came in, a mail editor adds messages, listgate screen runs,
// crashmail scans and packs what it exports. Then:
//   * the packets carry the notices to the right 4D addresses and the
//     readdressed crash mail to the point's boss, without its point, and
//     nothing else;
//   * the bounced messages stay, Sent and Orphan, or are gone with Kill
//     (their index slots cleared);
//   * one more screen run screens nothing;
//   * jamnntpd, serving the base on 127.0.0.1 to its one user (whose real
//     name is the notices' sender), returns every notice with its sender,
//     receiver, subject, MSGID and text.
//
// jamnntpd 1.3 on amd64 reads .jdx records 16 bytes apart instead of 8: its
// article k is message 2k-1, a message of even number cannot be reached,
// and a base of one message looks empty (the group counts .jdx bytes / 16).
// So each of the first two rounds here stores one notice, at an odd number
// (#3, then #7), the third round's tossed message (#8) makes #7 reachable,
// and the test fetches notice #n as article (n+1)/2; it also checks the
// article count the defect gives, so that a fixed jamnntpd is noticed.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "tests/support/jam_screen_fixture.h"
#include "tests/support/outbound_packets.h"
#include "tests/support/run_process.h"

namespace listgate::testing {
namespace {

using namespace jam;

const std::string kPeers = LISTGATE_CRASHMAIL_DIR;
constexpr const char* kJamNntpd = "/usr/sbin/jamnntpd";

// A peer that is missing skips the test, except in CI, where every peer is
// installed (scripts/test.sh) and a skip would hide a fault.
#define REQUIRE_PEER(present, what)                                   \
  do {                                                                \
    if (!(present)) {                                                 \
      if (std::getenv("CI") != nullptr) FAIL() << what << " (in CI)"; \
      GTEST_SKIP() << what;                                           \
    }                                                                 \
  } while (false)

// A free TCP port above 10000 on the loopback address.
int FreePort() {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
    ::close(fd);
    if (port > 10000) return port;
  }
  return 0;
}

// A line-by-line NNTP conversation on 127.0.0.1, every wait bounded.
class Nntp {
 public:
  // Tries for up to five seconds: the server may still be starting.
  explicit Nntp(int port) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
      timeval timeout{5, 0};
      ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return;
      ::close(fd_);
      fd_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~Nntp() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool connected() const { return fd_ >= 0; }

  // Sends a command (none: only reads) and answers the status line.
  std::string Command(const std::string& command) {
    if (!command.empty()) {
      const std::string line = command + "\r\n";
      if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) return "";
    }
    return Line();
  }
  // The lines of a multi-line answer, up to the lone ".".
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (std::string line = Line(); line != "." && !closed_; line = Line()) {
      lines.push_back(line.substr(0, 2) == ".." ? line.substr(1) : line);
    }
    return lines;
  }

 private:
  std::string Line() {
    std::string line;
    for (;;) {
      const std::size_t end = buffer_.find("\r\n");
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 2);
        return line;
      }
      char chunk[4096];
      const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
      if (got <= 0) {
        closed_ = true;
        return "";
      }
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

  int fd_ = -1;
  std::string buffer_;
  bool closed_ = false;
};

// An article as jamnntpd serves it: its header lines by name, its body.
struct Article {
  std::string status;
  std::map<std::string, std::string> header;
  std::string body;  // lines joined with CR, as JAM keeps them, space-stuffing undone
};

class CrashmailJamAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PEER(std::filesystem::exists(kPeers + "/crashmail") && std::filesystem::exists(kPeers + "/crashwrite"),
                 "no crashmail in " + kPeers + " (scripts/build-crashmail.sh builds it)");
    REQUIRE_PEER(std::filesystem::exists(kJamNntpd), "jamnntpd is not installed (scripts/install-deps.sh installs it)");
    for (const char* sub : {"in", "out", "tmp", "bad"}) std::filesystem::create_directory(area_.path(sub));
    std::ofstream(area_.path("crashmail.prefs"))
        << "SYSOP \"Test Sysop\"\nLOGFILE \"" << area_.path("crashmail.log") << "\"\nLOGLEVEL 6\nDEFAULTZONE 2\n"
        << "INBOUND \"" << area_.path("in") << "\"\nOUTBOUND \"" << area_.path("out") << "\"\n"
        << "TEMPDIR \"" << area_.path("tmp") << "\"\nCREATEPKTDIR \"" << area_.path("tmp") << "\"\n"
        << "PACKETDIR \"" << area_.path("out") << "\"\nFORCEINTL\nAKA 2:240/1\nDOMAIN \"FidoNet\"\n"
        << "NODE 2:240/5 \"\" \"\"\nNODE 2:240/9 \"\" \"\"\nNODE 2:250/3 \"\" \"\"\nNODE 2:240/1.3 \"\" \"\"\n"
        << "ROUTE \"2:240/1.3\" \"2:240/1.3\" 2:240/1\nROUTE \"2:250/3.*\" \"2:250/3\" 2:240/1\n"
        << "ROUTE \"2:240/5.*\" \"2:240/5\" 2:240/1\nROUTE \"*:*/*.*\" \"2:240/9\" 2:240/1\n"
        << "NETMAIL \"NETMAIL\" 2:240/1 JAM \"" << area_.base() << "\"\n"
        << "AREA \"BAD\" 2:240/1 MSG \"" << area_.path("bad") << "\"\n";
    std::ofstream(area_.path("text.txt")) << "Hello from the hub.\n";
  }

  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      int status = 0;
      ::waitpid(server_, &status, 0);
    }
  }

  ProcessResult Peer(const std::string& command) { return RunIn(area_.path(""), kPeers + "/" + command); }
  ProcessResult Crashmail(const std::string& arguments) {
    return Peer("crashmail SETTINGS crashmail.prefs " + arguments);
  }
  ProcessResult Screen() { return RunIn(area_.path(""), CommandPath() + " screen --verbose"); }
  std::string CrashmailLog() const { return area_.dir().Read("crashmail.log"); }

  // Starts jamnntpd on a free port, serving the base as the netmail group
  // NETMAIL to 127.0.0.1 only, with one user whose real name is the notices'
  // sender (netmail groups show a user only mail to or from their names).
  int StartJamNntpd() {
    area_.dir().Write("jamnntpd.allow", "127.0.0.1 - -\n");
    area_.dir().Write("jamnntpd.groups", "!NETMAIL A 2:240/1 " + area_.base() + "\n");
    area_.dir().Write("jamnntpd.users", "sysop secret A - \"ListGate\"\n");
    area_.dir().Write("jamnntpd.xlat", "read LATIN-1 iso-8859-1\npost iso-8859-1 LATIN-1\ndefaultpost iso-8859-1\n");
    const int port = FreePort();
    if (port == 0) return 0;
    const std::string portText = std::to_string(port), d = area_.dir().path();
    server_ = ::fork();
    if (server_ == 0) {
      const std::string allow = d + "/jamnntpd.allow", groups = d + "/jamnntpd.groups", users = d + "/jamnntpd.users",
                        xlat = d + "/jamnntpd.xlat", log = d + "/jamnntpd.log";
      ::execl(kJamNntpd, kJamNntpd, "-p", portText.c_str(), "-m", "1", "-a", allow.c_str(), "-g", groups.c_str(),
              "-u", users.c_str(), "-x", xlat.c_str(), "-l", log.c_str(), "-noecholog", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return port;
  }

  // Fetches article `number` of NETMAIL.
  static Article Fetch(Nntp& nntp, int number) {
    Article article;
    article.status = nntp.Command("ARTICLE " + std::to_string(number));
    if (article.status.substr(0, 3) != "220") return article;
    bool inBody = false;
    for (const std::string& line : nntp.Lines()) {
      if (inBody) {
        // format=flowed (RFC 3676): a line that starts with a blank, "From "
        // or ">" is sent with one blank more, which a reader takes off.
        const bool flowed = article.header["Content-Type"].find("format=flowed") != std::string::npos;
        article.body += (flowed && !line.empty() && line[0] == ' ' ? line.substr(1) : line) + "\r";
      } else if (line.empty()) {
        inBody = true;
      } else if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
        article.header[line.substr(0, colon)] = line.substr(colon + 2);
      }
    }
    return article;
  }

  void Run(bool kill) {
    std::ofstream(area_.path("listgate.cfg"))
        << "Address 2:240/1\n"
        << (kill ? "Netmail " + area_.base() + " JAM\n" : "Netmail " + area_.base() + "\n")  // the word, or the disk
        << "Log " << area_.path("listgate.log") << "\nListGate Nodelist " << area_.path("NODEX.ndx") << "\n"
        << (kill ? "ListGate Kill\n" : "");
    constexpr std::uint32_t kLocal = kAttrLocal, kCrashLocal = kAttrLocal | kAttrCrash;

    // Round 1: a packet from our hub with netmail for us (#1), then the
    // editor's message to a node that is gone (#2): its return notice is #3.
    ASSERT_EQ(Peer("crashwrite DIR in FROMNAME Carl FROMADDR 2:240/5 TONAME Sysop TOADDR 2:240/1 SUBJECT Tossed "
                   "TEXT text.txt")
                  .exitCode,
              0);
    ASSERT_EQ(Crashmail("TOSSDIR in NOSECURITY").exitCode, 0) << CrashmailLog();
    ASSERT_EQ(area_.Messages().size(), 1u) << "the tossed message is in the base\n" << CrashmailLog();
    area_.Put({JamNetmail("Point User", {2, 240, 1, 3}, "Dora", {2, 999, 4, 0}, kLocal, "To a gone node\r", 10)});
    ProcessResult screened = Screen();
    ASSERT_EQ(screened.exitCode, 0) << screened.err;
    EXPECT_NE(screened.out.find("listgate screen: 2 screened, 1 notices"), std::string::npos) << screened.out;
    ASSERT_EQ(Crashmail("SCAN").exitCode, 0) << CrashmailLog();

    // Round 2: from an unlisted AKA (#4, forward notice #7), crash mail to
    // an unlisted point (#5, readdressed) and to a listed one (#6).
    area_.Put({JamNetmail("Sysop", {2, 998, 1, 0}, "Bert", {2, 240, 9, 0}, kLocal, "From an unlisted AKA\r", 11),
               JamNetmail("Sysop", {2, 240, 1, 0}, "Ida", {2, 250, 3, 9}, kCrashLocal, "Crash to a point\r", 12),
               JamNetmail("Sysop", {2, 240, 1, 0}, "Kai", {2, 250, 3, 7}, kCrashLocal, "Listed point\r", 13)});
    screened = Screen();
    ASSERT_EQ(screened.exitCode, 0) << screened.err;
    EXPECT_NE(screened.out.find("listgate screen: 3 screened, 1 notices"), std::string::npos) << screened.out;
    ASSERT_EQ(Crashmail("SCAN").exitCode, 0) << CrashmailLog();

    // Round 3: another packet from the hub (#8), screened once, no notice.
    ASSERT_EQ(Peer("crashwrite DIR in FROMNAME Carl FROMADDR 2:240/5 TONAME Sysop TOADDR 2:240/1 SUBJECT Later "
                   "TEXT text.txt")
                  .exitCode,
              0);
    ASSERT_EQ(Crashmail("TOSSDIR in NOSECURITY").exitCode, 0) << CrashmailLog();
    screened = Screen();
    ASSERT_EQ(screened.exitCode, 0) << screened.err;
    EXPECT_NE(screened.out.find("listgate screen: 1 screened, 0 notices"), std::string::npos) << screened.out;
    ASSERT_EQ(Crashmail("SCAN").exitCode, 0) << CrashmailLog();

    // The return notice to the point that wrote #2, the forward notice to
    // the recipient of #4, the readdressed crash mail to the boss without
    // TOPT, the crash mail to a listed point with it; nothing else.
    const std::vector<PackedMessage> outbound = Outbound(area_.path("out"));
    std::multiset<std::string> sent;
    for (const PackedMessage& message : outbound) sent.insert(message.to + " " + fidonet::AddressText(message.dest));
    EXPECT_EQ(sent, (std::multiset<std::string>{"Point User 2:240/1.3", "Bert 2:240/9", "Ida 2:250/3",
                                                "Kai 2:250/3.7"}))
        << CrashmailLog();
    for (const PackedMessage& message : outbound) {
      if (message.to == "Ida") {
        EXPECT_EQ(message.packetDest, "250/3");
        EXPECT_EQ(message.text.find("\x01TOPT"), std::string::npos) << message.text;
        EXPECT_NE(message.text.find("Crash to a point\r"), std::string::npos) << message.text;
      }
      if (message.to == "Point User" || message.to == "Bert") {
        EXPECT_EQ(message.from, "ListGate");
        EXPECT_EQ(message.subject, "NetMail bounced by 2:240/1");
        EXPECT_NE(message.text.find("\x01MSGID: 2:240/1 "), std::string::npos) << message.text;
      }
    }

    // The bounced messages: Sent and Orphan, or deleted with their slots cleared.
    const auto stored = area_.Messages();
    for (const std::uint32_t bounced : {2u, 4u}) {
      if (kill) {
        EXPECT_FALSE(stored.count(bounced)) << "#" << bounced;
        const std::vector<std::uint8_t> jdx = ReadBytes(area_.base() + ".jdx");
        EXPECT_EQ(fidonet::LoadLe32(jdx.data() + (bounced - 1) * kIndexRecordSize + kHdrOffsetOffset), kNone);
      } else {
        ASSERT_TRUE(stored.count(bounced)) << "#" << bounced;
        EXPECT_EQ(stored.at(bounced).header.fixed.attribute & (kAttrSent | kAttrOrphan), kAttrSent | kAttrOrphan);
      }
    }
    ASSERT_TRUE(stored.count(3) && stored.count(7) && stored.count(8));
    EXPECT_EQ(stored.at(8).header.First(kSubfieldSubject), "Later");
    EXPECT_EQ(area_.BaseHeader().activeMsgs, stored.size());

    const ProcessResult again = Screen();
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("listgate screen: 0 screened"), std::string::npos) << again.out;

    // jamnntpd returns both notices as we stored them.
    const int port = StartJamNntpd();
    ASSERT_GT(port, 10000);
    Nntp nntp(port);
    ASSERT_TRUE(nntp.connected()) << area_.dir().Read("jamnntpd.log");
    ASSERT_EQ(nntp.Command("").substr(0, 3), "200") << area_.dir().Read("jamnntpd.log");
    ASSERT_EQ(nntp.Command("AUTHINFO USER sysop").substr(0, 3), "381");
    ASSERT_EQ(nntp.Command("AUTHINFO PASS secret").substr(0, 3), "281");
    // The defect: one article for each two messages (eight here).
    EXPECT_EQ(nntp.Command("GROUP NETMAIL"), "211 4 1 4 NETMAIL Group selected");
    for (const std::uint32_t number : {3u, 7u}) {
      const JamStored& notice = stored.at(number);
      const Article article = Fetch(nntp, static_cast<int>((number + 1) / 2));
      ASSERT_EQ(article.status.substr(0, 3), "220") << "#" << number << ": " << article.status;
      const std::string to = std::string(notice.header.First(kSubfieldReceiverName)) + " <" +
                             std::string(notice.header.First(kSubfieldDAddress)) + ">";
      EXPECT_EQ(article.header.at("X-JAM-From"), "ListGate <2:240/1>") << "#" << number;
      EXPECT_EQ(article.header.at("X-JAM-To"), to) << "#" << number;
      EXPECT_EQ(article.header.at("Subject"), "NetMail bounced by 2:240/1") << "#" << number;
      EXPECT_EQ(article.header.at("X-JAM-MSGID"), notice.header.First(kSubfieldMsgId)) << "#" << number;
      EXPECT_EQ(article.body, notice.text) << "#" << number;
    }
    nntp.Command("QUIT");
  }

  JamScreenFixture area_;
  pid_t server_ = -1;
};

TEST_F(CrashmailJamAreaTest, NoticesLeaveAndBouncedMessagesStaySentAndOrphan) { Run(false); }

TEST_F(CrashmailJamAreaTest, NoticesLeaveAndBouncedMessagesAreGoneWithKill) { Run(true); }

}  // namespace
}  // namespace listgate::testing
