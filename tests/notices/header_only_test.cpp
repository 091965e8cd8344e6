// HeaderOnly through the built module: the notice's second piece holds the
// original's control lines (SOH shown as "@") and one line in place of its
// text; the message in hand is treated as without the keyword.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/index_fixture.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

const std::string kLeftOut =
    "The text of this message was left out. | Der Text dieser Nachricht wurde weggelassen.\r";
const std::string kTrailer =
    std::string("\r================= e n d   o f   b o u n c e d   m e s s a g e ================\r\r") + '\0';

std::string Visible(std::string text) {
  for (char& c : text) c = c == '\x01' ? '@' : c;
  return text;
}

TEST(HeaderOnly, TheSecondPieceHoldsTheControlLinesAndOneLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string piece;
  };
  const Case cases[] = {
      {"kludges above the text, Via below",
       "\x01INTL 2:240/99 2:240/5\r\x01MSGID: 2:240/5 12345678\rHello there,\rsecret words.\r\x01Via 2:240/1 @2026\r",
       "@INTL 2:240/99 2:240/5\r@MSGID: 2:240/5 12345678\r@Via 2:240/1 @2026\r" + kLeftOut},
      {"no control line", "Only text\rand more\r", kLeftOut},
      {"an empty text", "", kLeftOut},
      {"a last control line without CR", "Text\r\x01PATH: 240/1", "@PATH: 240/1\r" + kLeftOut},
      {"SOH within a line is text", "Body \x01 mid\r \x01NOT: a kludge\r", kLeftOut},
      {"CR LF line ends", "\x01MSGID: 1\r\nText\r\n\x01PID: x\r\n", "@MSGID: 1\r\n@PID: x\r\n" + kLeftOut},
      {"a line of a double SOH", "\x01\x01TWICE\rT\r", "@@TWICE\r" + kLeftOut},
  };
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool forward : {false, true}) {
      TestHost host;
      host.Init();
      host.Config({"ListGate", "Nodelist", index});
      EXPECT_EQ(host.Config({"ListGate", "HeaderOnly"}), 0);
      Netmail message;
      message.header.orig = forward ? Address(2, 240, 99) : Address(2, 240, 5);
      message.header.dest = forward ? Address(2, 240, 5) : Address(2, 240, 99);
      message.header.attr = ATTR_PRIVATE;
      message.SetText(c.text);
      message.block.action = kActionBefore;
      host.Screen(message);
      const auto& calls = host.area().calls();
      ASSERT_EQ(calls.size(), 5u);
      EXPECT_EQ(calls[2].text, c.piece);
      EXPECT_EQ(calls[2].textLength, c.piece.size());
      EXPECT_EQ(calls[1].totalLength, calls[1].text.size() + c.piece.size() + kTrailer.size());
      EXPECT_EQ(calls[3].text, kTrailer);
      EXPECT_EQ(calls[1].text.find(Visible(c.text)), c.text.empty() ? 0u : std::string::npos);
      // The message in hand, as without the keyword: its SOH made visible in
      // the Host's buffer, the action, Sent and Orphan.
      EXPECT_EQ(message.Text(), Visible(c.text));
      EXPECT_EQ(Value(message.block.action),
                forward ? ACTION_UNLISTED | ACTION_REWRITE : ACTION_DEST_UNLISTED | ACTION_UNLISTED | ACTION_REWRITE);
      EXPECT_EQ(Value(message.header.attr), ATTR_PRIVATE | ATTR_SENT | ATTR_ORPHAN);
    }
  }
}

// The explanation is the same with and without the keyword, a sysop's text
// among them; Kill deletes the message as usual.
TEST(HeaderOnly, TheExplanationAndTheActionAreAsWithoutIt) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  const std::string text = dir.Write("return.txt", "Returned by {ourAddress}.\n");
  for (const bool withText : {false, true}) {
    std::string explanations[2];
    for (const bool headerOnly : {false, true}) {
      TestHost host;
      host.Init();
      host.Config({"ListGate", "Nodelist", index});
      host.Config({"ListGate", "Kill"});
      if (withText) host.Config({"ListGate", "ReturnText", text});
      if (headerOnly) host.Config({"ListGate", "headeronly"});
      Netmail message;
      message.header.orig = Address(2, 240, 5);
      message.header.dest = Address(2, 240, 99);
      message.SetText("\x01MSGID: 2:240/5 1\rPrivate words\r");
      host.Screen(message);
      ASSERT_EQ(host.area().calls().size(), 5u);
      explanations[headerOnly ? 1 : 0] = host.area().calls()[1].text;
      EXPECT_EQ(host.area().calls()[2].text, headerOnly ? "@MSGID: 2:240/5 1\r" + kLeftOut
                                                        : std::string("@MSGID: 2:240/5 1\rPrivate words\r"));
      EXPECT_EQ(Value(message.block.action), ACTION_KILL | ACTION_DEST_UNLISTED | ACTION_UNLISTED);
      EXPECT_EQ(Value(message.header.attr), 0u);
    }
    EXPECT_EQ(explanations[0], explanations[1]);
  }
}

// A notice that could not be stored leaves the message in hand as it came,
// its SOH bytes put back, with HeaderOnly as without.
TEST(HeaderOnly, AFailedNoticeLeavesTheMessageAsItCame) {
  TempDir dir;
  const std::string index = WriteIndex(dir / "NODEX.NDX", {Address(2, 240, 5)});
  const std::string text = "\x01INTL 2:240/99 2:240/5\rText\r";
  for (int failing = 1; failing <= 5; ++failing) {
    SCOPED_TRACE(failing);
    TestHost host;
    host.Init();
    host.Config({"ListGate", "Nodelist", index});
    host.Config({"ListGate", "HeaderOnly"});
    host.area().FailAt(failing);
    Netmail message;
    message.header.orig = Address(2, 240, 5);
    message.header.dest = Address(2, 240, 99);
    message.SetText(text);
    message.block.action = kActionBefore;
    host.Screen(message);
    EXPECT_EQ(Value(message.block.action), kActionBefore);
    EXPECT_EQ(message.Text(), text);
    EXPECT_EQ(host.area().OpenHandles(), 0);
  }
}

}  // namespace
}  // namespace listgate::testing
