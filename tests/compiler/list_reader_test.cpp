/*
 * Feeds small lists, written as string literals, to ReadList and compares what comes out: the
 * addresses in list order, the warnings word for word and the counts of the summary. Read collects
 * these in a ReadResult under the file name LIST, so a warning begins with LIST: and the number of
 * its line. The same text can give different systems as a nodelist and as a pointlist, where only
 * points are listed. Much of the rest concerns damaged lines: one that opens a section takes the
 * lines that depend on it along, so that none of them is listed under a neighbour's address.
 */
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
  // Held by pointer because moving a short std::string can move its characters as well, which
  // would leave the views dangling. The string on the heap stays where it is when the result is
  // returned.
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
  // The caller's text is often a temporary, so it is copied first and ReadList is given the copy.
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
  // A Zone or Region line also gives the net for the nodes below it: Zone,2 is 2:2/0 and its node
  // 1 is 2:2/1, while Region,24 is 2:24/0 and its node 3 is 2:24/3. The Point line belongs to the
  // node just above it, 2:240/8.
  EXPECT_EQ(r.Addresses(), (Texts{"2:2/0", "2:2/1", "2:24/0", "2:24/3", "2:240/0", "2:240/1", "2:240/5", "2:240/6",
                                  "2:240/7", "2:240/8", "2:240/8.1"}));
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(r.systems[0].flags, kFlagZone);
  EXPECT_EQ(r.systems[2].flags, kFlagRegion);
  EXPECT_EQ(r.systems[4].flags, kFlagHost | kFlagCrashMail);
  EXPECT_EQ(r.systems[6].flags, kFlagHub);
  EXPECT_EQ(r.systems[5].hub, 0);     // before the hub line
  EXPECT_EQ(r.systems[7].hub, 5);     // under Hub 5
  // The Host line itself carries the region it stands under, set by Region,24 three lines above
  // it.
  EXPECT_EQ(r.systems[4].region, 24);
  EXPECT_EQ(r.systems[10].flags, kFlagPoint);
  // The view covers the whole line, keyword included, but not its CR LF.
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
                               "LIST:6: net number 0; its 1 line up to the next net skipped",
                               "LIST:10: unknown keyword 'Funny': read as a plain node",
                               "LIST:12: point number 0 is not a valid entry"}));
  EXPECT_EQ(r.Addresses(), (Texts{"2:2/0", "2:9/0", "2:9/0.1", "2:9/5", "2:9/6"}));  // 2:9/0.1: the host's point
  EXPECT_EQ(r.summary.skippedLines, 7u);
  EXPECT_EQ(r.summary.skippedBelowDamaged, 1u);  // line 7, below Host 0

  ReadOptions zone2;
  zone2.defaultZone = 2;
  // With a default zone the same kind of line gets past the missing Zone line and fails on the
  // next thing it needs, a net.
  const ReadResult netless = Read(",1,Netless,C,S,P,300\n", ListKind::kNodelist, zone2);
  EXPECT_EQ(netless.warnings, (Texts{"LIST:1: node line before any Zone, Region or Host line"}));
  EXPECT_EQ(netless.summary.skippedLines, 1u);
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
  // The second line has no line end at all and is still read.
  EXPECT_EQ(Read("Zone,2,Z,C,S,P,300\n,1,N,C,S,P,300").Addresses(), (Texts{"2:2/0", "2:2/1"}));
  EXPECT_EQ(Read("Zone,2,Z,C,S,P,300\r\n,1,N,C,S,P,300\r\n").Addresses(), (Texts{"2:2/0", "2:2/1"}));
}

TEST(ListReader, ReadingStopsAtCtrlZ) {
  // The comma ends the hex escape. A hex digit straight after \x1a would be taken as part of it.
  EXPECT_EQ(Read("Zone,2,Z,C,S,P,300\r\n\x1a,1,Ignored,C,S,P,300\r\n").Addresses(), (Texts{"2:2/0"}));
}

// The number is a long so that a test can also write one that does not fit in 16 bits.
std::string WithCrc(const std::string& body, long crc) {
  return ";A FidoNet Nodelist for Friday, July 3, 1987 -- Day number 184 : " + std::to_string(crc) + "\r\n" + body;
}

TEST(ListReader, HeaderCrcIsCheckedOverTheListBehindTheFirstLine) {
  const std::string body = "Zone,2,Z,C,S,P,300\r\n,1,N,C,S,P,300\r\n";
  // Taken over the body with its CR LF line ends and without the first line, just as the reader
  // must do it.
  const std::uint16_t crc = Crc16Xmodem(body);
  ReadResult good = Read(WithCrc(body, crc) + "\x1a");  // ^Z is not part of the CRC
  EXPECT_EQ(good.summary.crc, CrcResult::kMatch);
  EXPECT_TRUE(good.warnings.empty());

  // One off is sure to mismatch. The modulo keeps the number within 16 bits, as 65535 + 1 would
  // otherwise be 65536, which is no CRC at all.
  ReadResult bad = Read(WithCrc(body, (crc + 1) % 65536));
  EXPECT_EQ(bad.summary.crc, CrcResult::kMismatch);
  EXPECT_EQ(bad.warnings, (Texts{"LIST:1: header CRC " + std::to_string((crc + 1) % 65536) +
                                 " does not match the list's CRC " + std::to_string(crc) +
                                 " (the list may be damaged or edited)"}));
  EXPECT_EQ(bad.systems.size(), 2u);  // a warning only: the list is still read

  EXPECT_EQ(Read(";A list without a CRC\r\n" + body).summary.crc, CrcResult::kNoCrc);
  // 70000 is above 65535, so the header counts as having no CRC rather than a wrong one.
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
  // Under a Boss line a line in node form is a point: ,1 below 2:280/1049 is 2:280/1049.1. A boss
  // address written with point 0, as 2:465/101.0, names the node itself.
  EXPECT_EQ(r.Addresses(), (Texts{"2:280/1049.1", "2:280/1049.2", "2:280/1049.3", "2:280/1049.4", "2:465/101.7"}));
  EXPECT_TRUE(r.warnings.empty());
  // Pvt, Hold and Down add no flag of their own here.
  for (const ListedSystem& s : r.systems) EXPECT_EQ(s.flags, kFlagPoint);
}

// Found by fuzzing: the points of a zone-0 boss were listed in zone 0.
TEST(ListReader, BossInZoneZeroIsSkippedWithItsPoints) {
  const ReadResult r = Read("Boss,2:280/1\n,1,P,C,S,P,300\nBoss,0:280/2\n,1,P,C,S,P,300\n", ListKind::kPointlist);
  EXPECT_EQ(r.Addresses(), (Texts{"2:280/1.1"}));
  EXPECT_EQ(r.warnings, (Texts{"LIST:3: Boss address with zone 0; its 1 line up to the end of the list skipped"}));
  // The Boss line itself and the one point below it.
  EXPECT_EQ(r.summary.skippedLines, 2u);
  // Nor do the points of a boss without a zone go to the boss before it.
  const ReadResult zoneless = Read("Boss,2:280/1\n,1,P,C,S,P,300\nBoss,280/2\n,1,P,C,S,P,300\n", ListKind::kPointlist);
  // No default zone is given, so Boss,280/2 has no zone to take. Its point 1 is dropped; filed
  // under the boss before it, it would have listed 2:280/1.1 twice.
  EXPECT_EQ(zoneless.Addresses(), (Texts{"2:280/1.1"}));
}

TEST(ListReader, BossWithoutZoneTakesTheDefaultZone) {
  ReadOptions options;
  options.defaultZone = 2;
  // Here the default zone completes the address, and the point is listed.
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
  // The Zone, Host, Hub and node lines only say whose points follow and are not listed themselves.
  // A Hub line names a boss like any node line does: Point,5 below Hub,100 is 2:280/100.5.
  EXPECT_EQ(r.Addresses(), (Texts{"2:280/1049.1", "2:280/1049.2", "2:280/100.5"}));
}

// Found by a user: a Point/4D pointlist lost 2,339 points listed under Host
// lines ("Point line before any node"). A Zone, Region or Host line lists a
// node (Z:N/0), and the Point lines below it are its points.
TEST(ListReader, PointsUnderAZoneRegionOrHostLineAreThatNodesPoints) {
  // Read twice below, once as each kind. The points must come out the same, and the nodelist must
  // list the nodes between them as well.
  const std::string text =
      "Zone,2,Z,C,S,P,300\r\n"
      "Point,1,P,C,S,P,300\r\n"
      "Region,24,R,C,S,P,300\r\n"
      "Point,2,P,C,S,P,300\r\n"
      "Host,280,H,C,S,P,300\r\n"
      "Point,3,P,C,S,P,300\r\n"
      "Point,4,P,C,S,P,300\r\n"
      ",1049,B,C,S,P,300\r\n"
      "Point,5,P,C,S,P,300\r\n";
  const ReadResult points = Read(text, ListKind::kPointlist);
  EXPECT_EQ(points.Addresses(), (Texts{"2:2/0.1", "2:24/0.2", "2:280/0.3", "2:280/0.4", "2:280/1049.5"}));
  EXPECT_TRUE(points.warnings.empty());
  EXPECT_EQ(points.summary.skippedLines, 0u);
  const ReadResult nodelist = Read(text);
  EXPECT_EQ(nodelist.Addresses(), (Texts{"2:2/0", "2:2/0.1", "2:24/0", "2:24/0.2", "2:280/0", "2:280/0.3", "2:280/0.4",
                                         "2:280/1049", "2:280/1049.5"}));
  // System 5 is 2:280/0.3: a point has the region of the net it is in, here from the Region,24
  // line.
  EXPECT_EQ(nodelist.systems[5].region, 24);
}

// Found by review: a damaged line that opens others (a zone, a region, a net,
// a boss's points, a node's points) was skipped alone, and the lines below it
// were filed under the zone, region, net, boss or node before it: false
// addresses listed, the real ones unlisted.
struct DamagedOpenerCase {
  const char* what;
  ListKind kind;
  std::string text;
  Texts addresses;
  Texts warnings;
  // Counts the damaged line and the lines dropped with it; skippedBelowDamaged counts the latter
  // alone. In these cases, with one damaged line each, the two differ by 1.
  std::uint32_t skipped;
  std::uint32_t skippedBelowDamaged;
};

TEST(ListReader, ADamagedOpenerSkipsItsLinesNeverFilingThemUnderThePreviousOne) {
  const std::string zone = "Zone,2,Z,C,S,P,300\n";
  const std::string net100 = "Host,100,H,C,S,P,300\n,5,N,C,S,P,300\n";
  // Put behind the damaged net to show that reading picks up again at the next good Host line.
  const std::string net300 = "Host,300,H,C,S,P,300\n,1,N,C,S,P,300\n";
  // A good Host line but for its length: the 1100 letters alone take it past the limit of 1024.
  const std::string longHost = "Host,240,H,C,S,P,300," + std::string(1100, 'X') + "\n";
  const DamagedOpenerCase cases[] = {
      {"Host cut short", ListKind::kNodelist, zone + net100 + "Host,240\n,5,N,C,S,P,300\n;c\n,6,N,C,S,P,300\n" + net300,
       {"2:2/0", "2:100/0", "2:100/5", "2:300/0", "2:300/1"},
       {"LIST:4: fewer than 7 fields; its 2 lines up to the next net skipped"}, 3, 2},
      {"Host with a bad number", ListKind::kNodelist, zone + net100 + "Host,2x0,H,C,S,P,300\n,5,N,C,S,P,300\n" + net300,
       {"2:2/0", "2:100/0", "2:100/5", "2:300/0", "2:300/1"},
       {"LIST:4: number '2x0' is not 0 to 65535; its 1 line up to the next net skipped"}, 2, 1},
      {"Host too long", ListKind::kNodelist, zone + net100 + longHost + ",5,N,C,S,P,300\n" + net300,
       {"2:2/0", "2:100/0", "2:100/5", "2:300/0", "2:300/1"},
       {"LIST:4: line longer than 1024 characters; its 1 line up to the next net skipped"}, 2, 1},
      {"Host 0, last in the list", ListKind::kNodelist, zone + net100 + "Host,0,H,C,S,P,300\n,5,N,C,S,P,300\nPoint,1,P,C,S,P,300\n",
       {"2:2/0", "2:100/0", "2:100/5"},
       {"LIST:4: net number 0; its 2 lines up to the end of the list skipped"}, 3, 2},
      {"Zone", ListKind::kNodelist,
       "Zone,1,Z,C,S,P,300\n" + net100 + "Zone,x,Z,C,S,P,300\n" + net100 + "Region,7,R,C,S,P,300\nZone,3,Z,C,S,P,300\n",
       {"1:1/0", "1:100/0", "1:100/5", "3:3/0"},
       {"LIST:4: number 'x' is not 0 to 65535; its 3 lines up to the next zone skipped"}, 4, 3},
      {"Zone 0", ListKind::kNodelist, "Zone,1,Z,C,S,P,300\nZone,0,Z,C,S,P,300\n,9,N,C,S,P,300\n",
       {"1:1/0"},
       {"LIST:2: Zone 0 is not a zone; its 1 line up to the end of the list skipped"}, 2, 1},
      {"Region", ListKind::kNodelist,
       zone + "Region,24,R,C,S,P,300\n,3,N,C,S,P,300\nRegion,25\n,4,N,C,S,P,300\nHost,250,H,C,S,P,300\n,1,N,C,S,P,300\n",
       {"2:2/0", "2:24/0", "2:24/3", "2:250/0", "2:250/1"},
       {"LIST:4: fewer than 7 fields; its 1 line up to the next net skipped (the nets below it are listed without a "
        "region)"},
       2, 1},
      {"Boss", ListKind::kPointlist,
       "Boss,2:280/1\n,1,P,C,S,P,300\nBoss,2:280/x\n,1,P,C,S,P,300\nPoint,2,P,C,S,P,300\nBoss,2:280/3\n,1,P,C,S,P,300\n",
       {"2:280/1.1", "2:280/3.1"},
       {"LIST:3: Boss line without an address zone:net/node; its 2 lines up to the next Boss or net skipped"}, 3, 2},
      {"4D node with points", ListKind::kPointlist,
       zone + "Host,280,H,C,S,P,300\n,1049,B,C,S,P,300\nPoint,1,P,C,S,P,300\n,10x0,B,C,S,P,300\nPoint,1,P,C,S,P,"
              "300\nPoint,2,P,C,S,P,300\n,1050,B,C,S,P,300\nPoint,3,P,C,S,P,300\n",
       {"2:280/1049.1", "2:280/1050.3"},
       {"LIST:5: number '10x0' is not 0 to 65535; its 2 lines up to the next node skipped"}, 3, 2},
      {"node 0 with points", ListKind::kNodelist,
       zone + "Host,280,H,C,S,P,300\n,1,N,C,S,P,300\n,0,N,C,S,P,300\nPoint,1,P,C,S,P,300\n,2,N,C,S,P,300\n",
       {"2:2/0", "2:280/0", "2:280/1", "2:280/2"},
       {"LIST:4: node number 0 is not a valid entry; its 1 line up to the next node skipped"}, 2, 1},
      {"node without points", ListKind::kNodelist, zone + ",1,N,C,S\n,2,N,C,S,P,300\n",
       {"2:2/0", "2:2/2"},
       {"LIST:2: fewer than 7 fields"}, 1, 0},
  };
  for (const DamagedOpenerCase& c : cases) {
    // Names the case in a failure message, as the cases share the same checks.
    SCOPED_TRACE(c.what);
    const ReadResult r = Read(c.text, c.kind);
    EXPECT_EQ(r.Addresses(), c.addresses);
    EXPECT_EQ(r.warnings, c.warnings);
    EXPECT_EQ(r.summary.skippedLines, c.skipped);
    EXPECT_EQ(r.summary.skippedBelowDamaged, c.skippedBelowDamaged);
  }
}

// The nets below a damaged Region line have numbers of their own and stay
// listed, but not in the region before it; the nodes below a damaged Hub line
// stay in their net, but not under the hub before it.
TEST(ListReader, BelowADamagedRegionOrHubNoRegionOrHubIsClaimed) {
  const ReadResult region = Read(
      "Zone,2,Z,C,S,P,300\nRegion,24,R,C,S,P,300\nRegion,25,R,C,S\nHost,250,H,C,S,P,300\n,1,N,C,S,P,300\n");
  // An ASSERT, as the lines below index into the systems and would run past the end of a shorter
  // list.
  ASSERT_EQ(region.Addresses(), (Texts{"2:2/0", "2:24/0", "2:250/0", "2:250/1"}));
  // Both systems of net 250 have region 0, meaning none. Region 24 would be false, as the damaged
  // Region,25 line stands between.
  EXPECT_EQ(region.systems[2].region, 0);
  EXPECT_EQ(region.systems[3].region, 0);

  const ReadResult hub = Read(
      "Zone,2,Z,C,S,P,300\nHost,240,H,C,S,P,300\nHub,100,H,C,S,P,300\n,1,N,C,S,P,300\nHub,2x0,H,C,S,P,300\n"
      ",3,N,C,S,P,300\n");
  // Node 3 stays listed because its address needs only the zone and the net, and both are still
  // known below a damaged Hub line.
  ASSERT_EQ(hub.Addresses(), (Texts{"2:2/0", "2:240/0", "2:240/100", "2:240/1", "2:240/3"}));
  EXPECT_EQ(hub.systems[3].hub, 100);
  // The damaged line ends Hub 100, so node 3 gets 0 for no hub instead of 100.
  EXPECT_EQ(hub.systems[4].hub, 0);
  EXPECT_EQ(hub.warnings, (Texts{"LIST:5: number '2x0' is not 0 to 65535 (the nodes below it are listed without a hub)"}));
  // No line was lost below the hub, unlike below a damaged Host line; only the Hub line itself is
  // skipped.
  EXPECT_EQ(hub.summary.skippedBelowDamaged, 0u);
}

// Found by review: a Point line in a Boss section was filed under the last
// node line above the Boss line, or skipped when there was none.
TEST(ListReader, PointLinesInABossSectionAreTheBosssPoints) {
  const ReadResult r = Read(
      "Zone,2,Z,C,S,P,300\nHost,240,H,C,S,P,300\n,1,N,C,S,P,300\nBoss,2:280/5\nPoint,7,P,C,S,P,300\n,8,P,C,S,P,300\n",
      ListKind::kPointlist);
  // Both ways of writing a point work in a Boss section, Point,7 and the plain ,8. Neither goes to
  // 2:240/1, the last node before the Boss line, and that node is not listed, as this is a
  // pointlist.
  EXPECT_EQ(r.Addresses(), (Texts{"2:280/5.7", "2:280/5.8"}));
  EXPECT_TRUE(r.warnings.empty());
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
