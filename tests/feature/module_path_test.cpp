// The Windows loader of our Hosts takes a module by its full path only. A
// bare name goes along the search path (the program's folder, the system
// folders, the current folder, PATH), so that a listgate.dll planted in any
// of them would run in the Host; a path without its drive means another file
// when the current folder or drive changes. Windows only: on Linux dlopen
// gets the path the Host was configured with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "moduleapi/feature_module.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

// The built module's full path, split where the forms below need it.
struct ModuleName {
  std::string full = ModulePath();                              // Z:\...\bin\listgate.dll
  std::string drive = full.substr(0, 2);                        // Z:
  std::string file = full.substr(full.find_last_of("\\/") + 1);  // listgate.dll
};

TEST(ModulePath, ANameThatIsNotAFullPathIsRefused) {
  const ModuleName name;
  ASSERT_EQ(name.full[1], ':') << name.full;
  // Each of these finds the built module today by some search or through the
  // current folder; none may be loaded.
  const std::vector<std::string> refused = {
      name.file,                   // along the search path: the test program's folder holds it
      ".\\" + name.file,           // the current folder
      name.full.substr(2),         // \...\bin\listgate.dll: on the current drive
      name.drive + name.file,      // Z:listgate.dll: the current folder of drive Z
      "",                          // nothing at all
  };
  for (const std::string& path : refused) {
    try {
      FeatureModule module(path);
      ADD_FAILURE() << "loaded " << path;
    } catch (const ModuleError& error) {
      EXPECT_NE(std::string(error.what()).find("full path"), std::string::npos) << path << ": " << error.what();
    }
  }
}

TEST(ModulePath, AFullPathLoadsWithEitherSlash) {
  const ModuleName name;
  std::string forward = name.full;
  for (char& c : forward) c = c == '\\' ? '/' : c;
  for (const std::string& path : {name.full, forward}) {
    FeatureModule module(path);
    EXPECT_NE(module.init, nullptr) << path;
  }
}

TEST(ModulePath, AFullPathToNoFileSaysSo) {
  const ModuleName name;
  const std::string missing = name.full.substr(0, name.full.size() - name.file.size()) + "no-such-module.dll";
  try {
    FeatureModule module(missing);
    ADD_FAILURE() << "loaded " << missing;
  } catch (const ModuleError& error) {
    EXPECT_NE(std::string(error.what()).find("error 126"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace listgate::testing
