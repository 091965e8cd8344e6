// A Host on Windows may look an entry point up by its export number
// (feature/listgate.def) instead of its name: each number from 1 to 7 must
// give the very function that its name gives, and no other number any.
// Windows only: export numbers are a property of a DLL's export table.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "moduleapi/entry_points.h"
#include "moduleapi/feature_module.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

template <typename Function>
std::uintptr_t Bits(Function function) {
  return reinterpret_cast<std::uintptr_t>(function);
}

// The library the loader has loaded, taken once more to be asked directly:
// LoadLibraryA answers the same module and counts one more user.
class SameLibrary {
 public:
  explicit SameLibrary(const std::string& path) : module_(::LoadLibraryA(path.c_str())) {}
  ~SameLibrary() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  SameLibrary(const SameLibrary&) = delete;
  SameLibrary& operator=(const SameLibrary&) = delete;
  HMODULE get() const { return module_; }
  std::uintptr_t ByNumber(unsigned number) const {
    return Bits(::GetProcAddress(module_, MAKEINTRESOURCEA(number)));
  }

 private:
  HMODULE module_;
};

TEST(ExportNumbers, EachNumberGivesTheEntryPointItsNameGives) {
  const FeatureModule module(ModulePath());
  const SameLibrary library(module.path());
  ASSERT_NE(library.get(), nullptr) << module.path();
  struct Case {
    unsigned number;
    std::string_view name;
    std::uintptr_t byName;  // as the loader found it, by name
  };
  const Case cases[] = {
      {1, "FEATUREINIT", Bits(module.init)},    {2, "FEATURECONFIG", Bits(module.config)},
      {3, "FEATURENETMSG", Bits(module.netmail)}, {4, "FEATURETOSSMSG", Bits(module.toss)},
      {5, "FEATURESCANMSG", Bits(module.scan)},  {6, "FEATURETERM", Bits(module.term)},
      {7, "FEATURE32BIT", Bits(module.bit32)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kEntryPointNames[c.number - 1], c.name) << "the loader's names are in export-number order";
    EXPECT_NE(c.byName, 0u) << c.name;
    EXPECT_EQ(library.ByNumber(c.number), c.byName) << c.name << " is export number " << c.number;
  }
}

TEST(ExportNumbers, NoOtherNumberIsExported) {
  const FeatureModule module(ModulePath());
  const SameLibrary library(module.path());
  ASSERT_NE(library.get(), nullptr) << module.path();
  for (unsigned number : {0u, 8u, 9u, 100u, 0xFFFFu}) {
    EXPECT_EQ(library.ByNumber(number), 0u) << "export number " << number;
  }
}

}  // namespace
}  // namespace listgate::testing
