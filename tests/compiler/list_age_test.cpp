// MaxAge measures the age of the nodelist, not of the compile: an index
// compiled today from a list issued 77 days ago is 77 days old to the
// module, which reads the index file's modification time.
#include <gtest/gtest.h>

#include <string>

#include "compiler/compile_job.h"
#include "tests/compiler/dated_list.h"
#include "tests/support/record_values.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

const std::string kBody = "Zone,2,Europe,Here,Z,49-1,9600\r\nHost,240,Net,Bonn,H,49-2,9600\r\n,5,N,Bonn,S,P,300\r\n";

// Compiles a list issued `age` days ago today, and screens one message to an
// unlisted node with MaxAge 30: the answer says whether screening ran.
std::string StdoutOfARunWithAListIssuedDaysAgo(int age) {
  TempDir dir;
  dir.Write("NODELIST.001", DatedList(DaysAgo(age), kBody));
  compiler::CompileOptions options;
  options.outputDir = dir.path();
  options.nodelists = {dir / "NODELIST.*"};
  compiler::CompileNodelists(options, [](const std::string&) {});
  TestHost host;
  host.Init();
  const std::string banner = host.Stdout();
  host.Config({"ListGate", "Nodelist", dir / "NODEX.ndx"});
  EXPECT_EQ(host.Config({"ListGate", "MaxAge", "30"}), 0);
  Netmail message;
  message.header.orig = Address(2, 240, 5);
  message.header.dest = Address(2, 999, 4);
  host.Screen(message);
  host.Term();
  return host.Stdout().substr(banner.size());
}

// Found by a user: MaxAge looked at the compile's time, so an index compiled
// today from a list 77 days old passed it.
TEST(ListAge, AnIndexCompiledTodayFromAnOldListIsAsOldAsTheList) {
  const std::string old = StdoutOfARunWithAListIssuedDaysAgo(77);
  EXPECT_NE(old.find("is 77 days old (MaxAge 30): screening suspended for this run"), std::string::npos) << old;
  const std::string fresh = StdoutOfARunWithAListIssuedDaysAgo(6);
  EXPECT_EQ(fresh.find("screening suspended"), std::string::npos) << fresh;
}

}  // namespace
}  // namespace listgate::testing
