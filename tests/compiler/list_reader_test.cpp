#include "compiler/list_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "compiler/crc16.h"
#include "fidonet/address.h"
#include "nodelist/v7_data_layout.h"

namespace listgate::compiler {
namespace {

using fidonet::AddressText;

struct ReadResult {
  std::unique_ptr<std::string> text;  // the systems' views point into it
  BigVector<ListedSystem> systems;
  std::vector<std::string> warnings;
  ReadSummary summary;
  std::vector<std::string> Addresses() const {
    std::vector<std::string> texts;
    for (const ListedSystem& s : systems) texts.push_back(AddressText(s.address));
    return texts;
  }
};

ReadResult Read(const std::string& text, ListKind kind = ListKind::kNodelist, ReadOptions options = {}) {
  ReadResult result;
  result.text = std::make_unique<std::string>(text);
  result.summary = ReadList("LIST", *result.text, kind, options, 0, result.systems,
                            [&](const std::string& warning) { result.warnings.push_back(warning); });
  return result;
}

using Texts = std::vector<std::string>;

const char* const kSmallList =
    "Zone,2,Europe,Here,Z_C,49-1,9600\r\n"
    ",1,Zone_Node,Here,S,P,9600\r\n"
    "Region,24,Germany,Here,R_C,49-2,9600\r\n"
    ",3,Region_Node,Here,S,P,9600\r\n"
    "Host,240,Net,Bonn,H,P,9600,CM\r\n"
    ",1,N1,Bonn,S,P,9600\r\n"
    "Hub,5,H5,Bonn,S,P,9600\r\n"
    "Pvt,6,N6,Bonn,S,-Unpublished-,9600\r\n"
    "Hold,7,N7,Bonn,S,P,9600\r\n"
    "Down,8,N8,Bonn,S,P,9600\r\n"
    "Point,1,P1,Bonn,S,P,300\r\n";

TEST(ListReader, NodelistLinesGiveTheirAddressesHubsAndFlags) {
  const ReadResult r = Read(kSmallList);
  EXPECT_EQ(r.Addresses(), (Texts{"2:2/0", "2:2/1", "2:24/0", "2:24/3", "2:240/0", "2:240/1", "2:240/5", "2:240/6",
                                  "2:240/7", "2:240/8", "2:240/8.1"}));
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(r.systems[0].flags, kFlagZone);
  EXPECT_EQ(r.systems[2].flags, kFlagRegion);
  EXPECT_EQ(r.systems[4].flags, kFlagHost | kFlagCrashMail);
  EXPECT_EQ(r.systems[6].flags, kFlagHub);
  EXPECT_EQ(r.systems[5].hub, 0);     // before the hub line
  EXPECT_EQ(r.systems[7].hub, 5);     // under Hub 5
  EXPECT_EQ(r.systems[4].region, 24);
  EXPECT_EQ(r.systems[10].flags, kFlagPoint);
  EXPECT_EQ(r.systems[7].text(), "Pvt,6,N6,Bonn,S,-Unpublished-,9600");
  EXPECT_EQ(r.systems[7].line, 8u);
}

TEST(ListReader, DownSystemsCanBeLeftOut) {
  ReadOptions options;
  options.listDown = false;
  const ReadResult r = Read(kSmallList, ListKind::kNodelist, options);
  EXPECT_EQ(r.systems.size(), 10u);
  EXPECT_EQ(r.summary.downLeftOut, 1u);
  // The Down node's own point is still read: whether its boss is listed is decided later.
  EXPECT_EQ(AddressText(r.systems.back().address), "2:240/8.1");
}

TEST(ListReader, LinesThatCannotBeReadAreWarnedAboutAndSkipped) {
  const ReadResult r = Read(
      "Point,1,P,C,S,P,300\n"
      ",1,Early,C,S,P,300\n"
      "Zone,2,Z,C,S,P,300\n"
      ",0,Zero,C,S,P,300\n"
      ",x,Bad,C,S,P,300\n"
      "Host,0,H,C,S,P,300\n"
      ",4,Netless,C,S,P,300\n"
      "Host,9,H,C,S,P,300\n"
      "Point,1,P,C,S,P,300\n"
      "Funny,5,F,C,S,P,300\n"
      ",6,Six,C,S,P,300\n"
      "Point,0,P0,C,S,P,300\n");
  EXPECT_EQ(r.warnings, (Texts{"LIST:1: Point line before any node",
                               "LIST:2: no Zone line yet: give --zone for a partial list (lines are skipped until one)",
                               "LIST:4: node number 0 is not a valid entry",
                               "LIST:5: number 'x' is not 0 to 65535",
                               "LIST:6: net number 0",
                               "LIST:7: node line before any Zone, Region or Host line",
                               "LIST:9: Point line before any node",
                               "LIST:10: unknown keyword 'Funny': read as a plain node",
                               "LIST:12: point number 0 is not a valid entry"}));
  EXPECT_EQ(r.Addresses(), (Texts{"2:2/0", "2:9/0", "2:9/5", "2:9/6"}));
  EXPECT_EQ(r.summary.skippedLines, 8u);
}

TEST(ListReader, PartialListTakesTheDefaultZone) {
  const std::string net = "Host,240,Net,Bonn,H,P,9600\r\n,1,N1,Bonn,S,P,9600\r\n";
  ReadOptions options;
  options.defaultZone = 2;
  EXPECT_EQ(Read(net, ListKind::kNodelist, options).Addresses(), (Texts{"2:240/0", "2:240/1"}));
  const ReadResult without = Read(net);
  EXPECT_TRUE(without.systems.empty());
  EXPECT_EQ(without.warnings.size(), 1u);  // one warning, not one per line
  EXPECT_EQ(without.summary.skippedLines, 2u);
}

TEST(ListReader, LfCrLfAndAMissingLastLineEndAllRead) {
  EXPECT_EQ(Read("Zone,2,Z,C,S,P,300\n,1,N,C,S,P,300").Addresses(), (Texts{"2:2/0", "2:2/1"}));
  EXPECT_EQ(Read("Zone,2,Z,C,S,P,300\r\n,1,N,C,S,P,300\r\n").Addresses(), (Texts{"2:2/0", "2:2/1"}));
}

TEST(ListReader, ReadingStopsAtCtrlZ) {
  EXPECT_EQ(Read("Zone,2,Z,C,S,P,300\r\n\x1a,1,Ignored,C,S,P,300\r\n").Addresses(), (Texts{"2:2/0"}));
}

std::string WithCrc(const std::string& body, long crc) {
  return ";A FidoNet Nodelist for Friday, July 3, 1987 -- Day number 184 : " + std::to_string(crc) + "\r\n" + body;
}

TEST(ListReader, HeaderCrcIsCheckedOverTheListBehindTheFirstLine) {
  const std::string body = "Zone,2,Z,C,S,P,300\r\n,1,N,C,S,P,300\r\n";
  const std::uint16_t crc = Crc16Xmodem(body);
  ReadResult good = Read(WithCrc(body, crc) + "\x1a");  // ^Z is not part of the CRC
  EXPECT_EQ(good.summary.crc, CrcResult::kMatch);
  EXPECT_TRUE(good.warnings.empty());

  ReadResult bad = Read(WithCrc(body, (crc + 1) % 65536));
  EXPECT_EQ(bad.summary.crc, CrcResult::kMismatch);
  EXPECT_EQ(bad.warnings, (Texts{"LIST:1: header CRC " + std::to_string((crc + 1) % 65536) +
                                 " does not match the list's CRC " + std::to_string(crc) +
                                 " (the list may be damaged or edited)"}));
  EXPECT_EQ(bad.systems.size(), 2u);  // a warning only: the list is still read

  EXPECT_EQ(Read(";A list without a CRC\r\n" + body).summary.crc, CrcResult::kNoCrc);
  EXPECT_EQ(Read(WithCrc(body, 70000)).summary.crc, CrcResult::kNoCrc);
}

TEST(ListReader, BossFormatPointlist) {
  const ReadResult r = Read(
      ";A pointlist\r\n"
      "Boss,2:280/1049\r\n"
      ",1,P1,City,S,-Unpublished-,300\r\n"
      "Pvt,2,P2,City,S,-Unpublished-,300\r\n"
      "Hold,3,P3,City,S,-Unpublished-,300\r\n"
      "Down,4,P4,City,S,-Unpublished-,300\r\n"
      "Boss,2:465/101.0\r\n"
      ",7,P7,City,S,-Unpublished-,300\r\n",
      ListKind::kPointlist);
  EXPECT_EQ(r.Addresses(), (Texts{"2:280/1049.1", "2:280/1049.2", "2:280/1049.3", "2:280/1049.4", "2:465/101.7"}));
  EXPECT_TRUE(r.warnings.empty());
  for (const ListedSystem& s : r.systems) EXPECT_EQ(s.flags, kFlagPoint);
}

// Found by fuzzing: the points of a zone-0 boss were listed in zone 0.
TEST(ListReader, BossInZoneZeroIsSkippedWithItsPoints) {
  const ReadResult r = Read("Boss,2:280/1\n,1,P,C,S,P,300\nBoss,0:280/2\n,1,P,C,S,P,300\n", ListKind::kPointlist);
  EXPECT_EQ(r.Addresses(), (Texts{"2:280/1.1"}));
  EXPECT_EQ(r.warnings, (Texts{"LIST:3: Boss address with zone 0"}));
  EXPECT_EQ(r.summary.skippedLines, 2u);
  // Nor do the points of a boss without a zone go to the boss before it.
  const ReadResult zoneless = Read("Boss,2:280/1\n,1,P,C,S,P,300\nBoss,280/2\n,1,P,C,S,P,300\n", ListKind::kPointlist);
  EXPECT_EQ(zoneless.Addresses(), (Texts{"2:280/1.1"}));
}

TEST(ListReader, BossWithoutZoneTakesTheDefaultZone) {
  ReadOptions options;
  options.defaultZone = 2;
  EXPECT_EQ(Read("Boss,280/1049\n,1,P,C,S,P,300\n", ListKind::kPointlist, options).Addresses(),
            (Texts{"2:280/1049.1"}));
}

TEST(ListReader, PointFormatPointlistListsOnlyThePoints) {
  const ReadResult r = Read(
      "Zone,2,Z,C,S,P,300\r\n"
      "Host,280,H,C,S,P,300\r\n"
      ",1049,Boss,C,S,P,300\r\n"
      "Point,1,P1,C,S,P,300\r\n"
      "Point,2,P2,C,S,P,300\r\n"
      "Hub,100,Hub,C,S,P,300\r\n"
      "Point,5,P5,C,S,P,300\r\n",
      ListKind::kPointlist);
  EXPECT_EQ(r.Addresses(), (Texts{"2:280/1049.1", "2:280/1049.2", "2:280/100.5"}));
}

TEST(ListReader, ANodelistLineAfterABossSectionEndsIt) {
  const ReadResult r = Read(
      "Zone,2,Z,C,S,P,300\n"
      "Boss,2:280/1\n"
      ",1,Point,C,S,P,300\n"
      "Host,300,H,C,S,P,300\n"
      ",1,Node,C,S,P,300\n");
  EXPECT_EQ(r.Addresses(), (Texts{"2:2/0", "2:280/1.1", "2:300/0", "2:300/1"}));
}

}  // namespace
}  // namespace listgate::compiler
