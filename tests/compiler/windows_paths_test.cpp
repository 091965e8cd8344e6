// listgate.exe's compiler as a Windows sysop names files: a drive letter,
// backslashes (or forward slashes, which Windows takes as well), a folder
// with or without its trailing separator; lists with CR LF line ends; and
// errors that name the file the way the sysop wrote it. Windows builds only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "compiler/compile_job.h"
#include "files/file_system.h"
#include "nodelist/index_probe.h"
#include "nodelist/index_search.h"
#include "nodelist/v7_record_reader.h"
#include "tests/compiler/dated_list.h"
#include "tests/support/temp_dir.h"

namespace listgate::compiler {
namespace {

using testing::DatedList;
using testing::TempDir;

const std::string kBody =
    "Zone,2,Europe,Here,Z,49-1,9600\r\nHost,240,Net_240,Bonn,Host_Sysop,49-2,9600\r\n"
    ",5,New_System,Bonn,New_Sysop,-Unpublished-,300,CM\r\n";

// A folder of the temporary one, by its backslash path ("C:\users\...").
std::string Folder(const TempDir& temp, const std::string& name) {
  std::string path = temp.path();
  std::replace(path.begin(), path.end(), '/', '\\');
  path += "\\" + name;
  std::filesystem::create_directory(path);
  return path;
}

TEST(WindowsPaths, TheTemporaryFolderHasADriveLetterAndBackslashes) {
  // Without it the cases below would prove nothing of Windows paths.
  const TempDir temp;
  ASSERT_GE(temp.path().size(), 3u);
  EXPECT_EQ(temp.path()[1], ':') << temp.path();
  EXPECT_NE(temp.path().find('\\'), std::string::npos) << temp.path();
}

TEST(WindowsPaths, FolderAndFileNamesAreSplitAndJoinedAsWindowsWritesThem) {
  struct Case {
    std::string path, folder;
  };
  for (const Case& c : std::vector<Case>{{"C:\\FIDO\\NODEX.ndx", "C:\\FIDO"},
                                         {"C:\\NODEX.ndx", "C:\\"},
                                         {"C:NODEX.ndx", "C:"},
                                         {"NODEX.ndx", "."},
                                         {"C:/FIDO/NODEX.ndx", "C:/FIDO"},
                                         {"\\\\server\\fido\\NODEX.ndx", "\\\\server\\fido"},
                                         {"\\NODEX.ndx", "\\"}}) {
    EXPECT_EQ(files::FolderOf(c.path), c.folder) << c.path;
  }
  struct Join {
    std::string folder, path;
  };
  for (const Join& j : std::vector<Join>{{"C:\\FIDO", "C:\\FIDO\\NODEX.ndx"},
                                         {"C:\\FIDO\\", "C:\\FIDO\\NODEX.ndx"},
                                         {"C:\\", "C:\\NODEX.ndx"},
                                         {"C:", "C:NODEX.ndx"},
                                         {"C:/FIDO/", "C:/FIDO/NODEX.ndx"},
                                         {".", ".\\NODEX.ndx"}}) {
    EXPECT_EQ(files::InFolder(j.folder, "NODEX.ndx"), j.path) << j.folder;
  }
}

// The newest issue of NODELIST.* in a backslash folder, CR LF lines, its CRC
// good: compiled into an output folder named each way a sysop may write it,
// found again through the index, the DTP line without its CR.
TEST(WindowsPaths, ACrLfListNamedWithADriveAndBackslashesCompilesIntoEachFormOfFolder) {
  const TempDir temp;
  const std::string lists = Folder(temp, "lists");
  const std::string list = lists + "\\NODELIST.001";
  testing::WriteBytes(list, [] {
    const std::string text = DatedList({2027, 1, 1}, kBody);
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }());
  const std::string index = Folder(temp, "index");
  for (const std::string& output : {index, index + "\\", temp.path() + "/index"}) {
    SCOPED_TRACE(output);
    CompileOptions options;
    options.outputDir = output;
    options.nodelists = {lists + "\\NODELIST.*"};
    const CompileReport report = CompileNodelists(options, [](const std::string& warning) { ADD_FAILURE() << warning; });
    ASSERT_EQ(report.inputs, std::vector<std::string>{list});
    EXPECT_EQ(report.read[0].crc, CrcResult::kMatch);
    EXPECT_EQ(report.nodes, 3u);  // the zone, the host and node 5

    const std::string ndx = index + "\\NODEX.ndx";
    EXPECT_EQ(nodelist::ProbeIndexFile(ndx), std::nullopt);
    NodeAddress node{2, 240, 5, 0};
    const std::int32_t value = nodelist::FindInIndex(ndx.c_str(), &node, nodelist::CompareAddressKey);
    ASSERT_NE(value, -1);
    std::string error;
    const auto record = nodelist::ReadDatRecord(index + "\\NODEX.dat", static_cast<std::uint32_t>(value), error);
    ASSERT_TRUE(record) << error;
    ASSERT_TRUE(record->dtpOffset);
    EXPECT_EQ(nodelist::ReadDtpLine(index + "\\NODEX.dtp", *record->dtpOffset, false, error),
              ",5,New_System,Bonn,New_Sysop,-Unpublished-,300,CM")
        << error;
    for (const auto& entry : std::filesystem::directory_iterator(index)) {
      EXPECT_EQ(entry.path().filename().string().rfind(".listgate-", 0), std::string::npos) << entry.path();
    }
  }
}

TEST(WindowsPaths, FailuresNameTheFilesAsTheSysopWroteThem) {
  const TempDir temp;
  const std::string lists = Folder(temp, "lists");
  testing::WriteBytes(lists + "\\NODELIST.001", [] {
    const std::string text = DatedList({2027, 1, 1}, kBody);
    return std::vector<std::uint8_t>(text.begin(), text.end());
  }());
  struct Case {
    std::string output, nodelist, message;
  };
  const std::string missing = temp.path() + "\\missing";
  for (const Case& c : std::vector<Case>{
           {Folder(temp, "index"), lists + "\\NODELIST.999", lists + "\\NODELIST.999: cannot read: "},
           {missing, lists + "\\NODELIST.001", missing + "\\NODEX.dat: cannot create: "},
       }) {
    CompileOptions options;
    options.outputDir = c.output;
    options.nodelists = {c.nodelist};
    try {
      CompileNodelists(options, [](const std::string&) {});
      ADD_FAILURE() << "compiled " << c.nodelist << " into " << c.output;
    } catch (const CompileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
  EXPECT_EQ(nodelist::ProbeIndexFile(temp.path() + "\\index\\NODEX.ndx"), "missing");
  EXPECT_EQ(nodelist::ProbeIndexFile(temp.path() + "\\index"), "not a regular file");
}

}  // namespace
}  // namespace listgate::compiler
