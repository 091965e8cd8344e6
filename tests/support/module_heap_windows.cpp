// The loaded module's heap on Windows, failed through its import table: the
// DLL calls msvcrt.dll's malloc, calloc and realloc through pointers the
// loader wrote into its import address table, and those pointers are
// replaced here by functions that answer null while the flag holds. The
// memory still comes from msvcrt.dll's heap, so free works as before.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/support/module_heap.h"
#include "tests/support/test_host.h"

namespace listgate::testing {
namespace {

const std::atomic<bool>* failingFlag = nullptr;

bool Failing() { return failingFlag != nullptr && failingFlag->load(); }

void* FailingMalloc(std::size_t size) { return Failing() ? nullptr : std::malloc(size); }
void* FailingCalloc(std::size_t count, std::size_t size) { return Failing() ? nullptr : std::calloc(count, size); }
void* FailingRealloc(void* memory, std::size_t size) { return Failing() ? nullptr : std::realloc(memory, size); }

template <typename Function>
ULONG_PTR Bits(Function function) {
  return reinterpret_cast<ULONG_PTR>(function);
}

// The replacement for an import of msvcrt.dll by this name; 0 for others.
ULONG_PTR ReplacementFor(const char* name) {
  if (std::strcmp(name, "malloc") == 0) return Bits(&FailingMalloc);
  if (std::strcmp(name, "calloc") == 0) return Bits(&FailingCalloc);
  if (std::strcmp(name, "realloc") == 0) return Bits(&FailingRealloc);
  return 0;
}

void Replace(ULONG_PTR* slot, ULONG_PTR value) {
  DWORD previous = 0;
  if (::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &previous) == 0) {
    throw std::runtime_error("VirtualProtect on the module's import table");
  }
  *slot = value;
  ::VirtualProtect(slot, sizeof *slot, previous, &previous);
}

}  // namespace

void FailModuleHeapWhile(const std::atomic<bool>& failing) {
  failingFlag = &failing;
  const HMODULE module = ::GetModuleHandleA(ModulePath().c_str());
  if (module == nullptr) throw std::runtime_error("the module is not loaded: " + ModulePath());
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int replaced = 0;
  for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
       directory.VirtualAddress != 0 && import->Name != 0; ++import) {
    if (_stricmp(reinterpret_cast<const char*>(base + import->Name), "msvcrt.dll") != 0) continue;
    // The names (unchanged by the loader) beside the addresses it wrote.
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(const_cast<unsigned char*>(base) + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++addresses) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      const ULONG_PTR replacement = ReplacementFor(reinterpret_cast<const char*>(byName->Name));
      if (replacement == 0) continue;
      Replace(reinterpret_cast<ULONG_PTR*>(&addresses->u1.Function), replacement);
      ++replaced;
    }
  }
  // Without malloc among its imports the module would take memory some other
  // way, and the test would fail nothing.
  if (replaced == 0) throw std::runtime_error("the module imports no malloc from msvcrt.dll");
}

}  // namespace listgate::testing
