/*
 * Pins down how ParseNodelistLine sorts one raw line into blank, comment, data or bad, and what it
 * still reports for a bad one. Two tests run tables of lines through it, one for the ordinary
 * results and messages, one for the keyword that must survive damage. The others check a NUL byte,
 * the split into fields together with HasFlag, and Boss addresses. The tests share no state.
 */
#include "compiler/nodelist_line.h"

#include <gtest/gtest.h>

#include <string>

namespace listgate::compiler {
namespace {

// One row of the table. A kData row has its keyword and number compared, a kBad row its error;
// blank and comment rows are judged by kind alone.
struct LineCase {
  const char* line;
  LineKind kind;
  Keyword keyword;
  unsigned number;
  const char* error;  // kBad only
};

TEST(NodelistLine, EachLineGivesItsKindKeywordAndNumberOrWhyItIsBad) {
  // These strings need names because the table keeps bare pointers into them. tooLong has 15 +
  // 1024 = 1039 characters, past the limit of 1024; the other two have a third field of 256 and
  // 255, one over its limit and right at it.
  const std::string tooLong = ",1,N,C,S,P,300," + std::string(1024, 'X');
  const std::string longField = ",1," + std::string(256, 'N') + ",C,S,P,300";
  const std::string fieldAtLimit = ",1," + std::string(255, 'N') + ",C,S,P,300";
  // Odd contents do not make a line bad: an unknown keyword or the speed "fast" still gives kData.
  // Boss lines are exempt from the seven-field rule and leave number at 0.
  const LineCase cases[] = {
      {"", LineKind::kBlank, Keyword::kNode, 0, ""},
      {"\r", LineKind::kBlank, Keyword::kNode, 0, ""},
      {";S comment", LineKind::kComment, Keyword::kNode, 0, ""},
      {"Zone,2,Europe,Somewhere,Z_C,49-1,9600,CM", LineKind::kData, Keyword::kZone, 2, ""},
      {"zone,2,Europe,Somewhere,Z_C,49-1,9600\r", LineKind::kData, Keyword::kZone, 2, ""},
      {"REGION,24,R,C,S,P,9600", LineKind::kData, Keyword::kRegion, 24, ""},
      {"Host,240,H,C,S,P,9600", LineKind::kData, Keyword::kHost, 240, ""},
      {"Hub,5,H,C,S,P,9600", LineKind::kData, Keyword::kHub, 5, ""},
      {"Pvt,6,N,C,S,-Unpublished-,300", LineKind::kData, Keyword::kPvt, 6, ""},
      {"Hold,7,N,C,S,P,300", LineKind::kData, Keyword::kHold, 7, ""},
      {"Down,8,N,C,S,P,300", LineKind::kData, Keyword::kDown, 8, ""},
      {",65535,N,C,S,P,300", LineKind::kData, Keyword::kNode, 65535, ""},
      {"Point,3,P,C,S,P,300", LineKind::kData, Keyword::kPoint, 3, ""},
      {"Boss,2:280/1049", LineKind::kData, Keyword::kBoss, 0, ""},
      {"Boss,2:465/101.0", LineKind::kData, Keyword::kBoss, 0, ""},
      {"Weird,9,N,C,S,P,300", LineKind::kData, Keyword::kUnknown, 9, ""},
      {",1,N,C,S,P,fast", LineKind::kData, Keyword::kNode, 1, ""},
      {fieldAtLimit.c_str(), LineKind::kData, Keyword::kNode, 1, ""},
      {",1,N,C,S,P", LineKind::kBad, Keyword::kNode, 0, "fewer than 7 fields"},
      {"garbage", LineKind::kBad, Keyword::kNode, 0, "fewer than 7 fields"},
      {",65536,N,C,S,P,300", LineKind::kBad, Keyword::kNode, 0, "number '65536' is not 0 to 65535"},
      {",-1,N,C,S,P,300", LineKind::kBad, Keyword::kNode, 0, "number '-1' is not 0 to 65535"},
      {",,N,C,S,P,300", LineKind::kBad, Keyword::kNode, 0, "number '' is not 0 to 65535"},
      {"Boss,280", LineKind::kBad, Keyword::kBoss, 0, "Boss line without an address zone:net/node"},
      {"Boss", LineKind::kBad, Keyword::kBoss, 0, "Boss line without an address zone:net/node"},
      {"Boss,2:280/1.5", LineKind::kBad, Keyword::kBoss, 0, "Boss address names a point"},
      {tooLong.c_str(), LineKind::kBad, Keyword::kNode, 0, "line longer than 1024 characters"},
      {longField.c_str(), LineKind::kBad, Keyword::kNode, 0, "field 3 longer than 255 characters"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(std::string(c.line).substr(0, 60));
    const NodelistLine line = ParseNodelistLine(c.line);
    EXPECT_EQ(line.kind, c.kind);
    if (c.kind == LineKind::kBad) {
      EXPECT_EQ(line.error, c.error);
    } else if (c.kind == LineKind::kData) {
      EXPECT_EQ(line.keyword, c.keyword);
      EXPECT_EQ(line.number, c.number);
    }
  }
}

// Found by review: a line rejected for its length or a NUL byte lost its
// keyword, so a damaged Host line passed for a damaged node.
TEST(NodelistLine, ADamagedLineKeepsItsKeyword) {
  const std::string longHost = "Host,240,H,C,S,P,300," + std::string(1100, 'X');
  const std::string longZoneField = "Zone,2," + std::string(256, 'N') + ",C,S,P,300";
  // The lines are std::string, some built with an explicit length, because a bare pointer would
  // end at the NUL. The keyword is kept when it stands whole before the damage: Region survives a
  // NUL in field 3, while a NUL inside Host gives kUnknown. An empty first field gives kNode.
  const struct {
    std::string line;
    Keyword keyword;
  } cases[] = {
      {longHost, Keyword::kHost},
      {longZoneField, Keyword::kZone},
      {std::string("Region,24,R\0,C,S,P,300", 22), Keyword::kRegion},
      {std::string("Boss,2:280/1\0", 13), Keyword::kBoss},
      {"Hub,5,H", Keyword::kHub},
      {"Point,x,P,C,S,P,300", Keyword::kPoint},
      {",1,N,C", Keyword::kNode},
      {"garbage", Keyword::kUnknown},
      {std::string("Ho\0st,240,H,C,S,P,300", 21), Keyword::kUnknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 30));
    const NodelistLine line = ParseNodelistLine(c.line);
    EXPECT_EQ(line.kind, LineKind::kBad);
    EXPECT_EQ(line.keyword, c.keyword);
  }
}

TEST(NodelistLine, NulInsideALineIsRejected) {
  // The length 15 carries the view past the NUL; without it the line would end at ,1,N and fail
  // for too few fields instead.
  const NodelistLine line = ParseNodelistLine(std::string_view(",1,N\0,C,S,P,300", 15));
  EXPECT_EQ(line.kind, LineKind::kBad);
  EXPECT_EQ(line.error, "NUL byte in the line");
}

TEST(NodelistLine, FieldsAreViewsOfTheLineWithoutItsLineEnd) {
  const NodelistLine line = ParseNodelistLine("Hub,5,Big_BBS,Bonn,Jo_Doe,49-228-1,33600,CM,XA,IBN:24554\r");
  EXPECT_EQ(line.name, "Big_BBS");
  EXPECT_EQ(line.location, "Bonn");
  EXPECT_EQ(line.sysop, "Jo_Doe");
  EXPECT_EQ(line.phone, "49-228-1");
  EXPECT_EQ(line.speed, 33600u);
  // The flags are everything behind the seventh field, commas included, with the CR gone.
  EXPECT_EQ(line.flags, "CM,XA,IBN:24554");
  EXPECT_EQ(line.text, "Hub,5,Big_BBS,Bonn,Jo_Doe,49-228-1,33600,CM,XA,IBN:24554");
  // HasFlag compares whole entries and ignores case: IBN:24554 is not IBN, and CMX is not CM.
  EXPECT_TRUE(HasFlag(line.flags, "CM"));
  EXPECT_TRUE(HasFlag(line.flags, "xa"));
  EXPECT_FALSE(HasFlag(line.flags, "IBN"));
  EXPECT_FALSE(HasFlag("MO,CMX", "CM"));
}

TEST(NodelistLine, BossAddressWithAndWithoutZone) {
  NodelistLine line = ParseNodelistLine("Boss,2:465/101.0");
  EXPECT_TRUE(line.bossHasZone);
  EXPECT_EQ(line.boss.zone, 2);
  EXPECT_EQ(line.boss.net, 465);
  EXPECT_EQ(line.boss.node, 101);
  // A missing zone is no error: the line stays kData, and bossHasZone tells the two forms apart.
  line = ParseNodelistLine("Boss,465/101");
  EXPECT_EQ(line.kind, LineKind::kData);
  EXPECT_FALSE(line.bossHasZone);
  EXPECT_EQ(line.boss.net, 465);
}

}  // namespace
}  // namespace listgate::compiler
