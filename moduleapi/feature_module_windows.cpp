// The module loader on Windows: LoadLibraryExA by full path, GetProcAddress
// by name.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string_view>

#include "moduleapi/feature_module.h"

namespace listgate {
namespace {

HMODULE AsModule(void* handle) { return static_cast<HMODULE>(handle); }

// "error 126: The specified module could not be found."
std::string Describe(DWORD error) {
  char text[512] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                        0, text, sizeof text, nullptr);
  std::string reason = "error " + std::to_string(error);
  std::string_view message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.remove_suffix(1);
  }
  if (!message.empty()) reason += ": " + std::string(message);
  return reason;
}

// A full path names one file wherever the program runs: C:\Fido\listgate.dll,
// C:/Fido/listgate.dll, or \\server\share\listgate.dll. A bare name
// (listgate.dll) sends LoadLibrary along the search path (the program's
// folder, the system folders, the current folder, PATH), where a file planted
// under that name would run in the Host; a path without its drive (Fido\x.dll,
// \Fido\x.dll, C:x.dll) means another file when the current folder or drive
// changes. Both are refused.
bool IsFullPath(std::string_view path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
      path[1] == ':' && separator(path[2])) {
    return true;
  }
  return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

template <typename Function>
Function Find(HMODULE module, std::string_view name, const std::string& path) {
  const FARPROC address = ::GetProcAddress(module, std::string(name).c_str());
  if (address == nullptr) throw ModuleError(path + ": no entry point " + std::string(name));
  // GetProcAddress hands every function out under one type; Windows documents
  // the cast to the function's real type. The step through void (*)() is the
  // cast GCC accepts without a warning about the types.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

}  // namespace

FeatureModule::FeatureModule(const std::string& path) : path_(path) {
  // A library that cannot be loaded is an error to report, not a dialog box
  // waiting for a click on a machine that nobody watches.
  DWORD previousMode = 0;
  const bool modeSet = ::SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previousMode) != 0;
  if (!IsFullPath(path)) {
    throw ModuleError("cannot load the module " + path +
                      ": give its full path, with the drive (C:\\...), not a name looked for along the search path");
  }
  // LOAD_WITH_ALTERED_SEARCH_PATH: the DLLs the module itself imports are
  // looked for from the module's folder first, never from the current folder
  // before it; the module is the file named, and nothing else.
  const HMODULE module = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  const DWORD error = ::GetLastError();
  if (modeSet) ::SetThreadErrorMode(previousMode, nullptr);
  if (module == nullptr) throw ModuleError("cannot load the module " + path + ": " + Describe(error));
  handle_ = module;
  try {
    init = Find<FeatureInitFunction>(module, kEntryPointNames[0], path);
    config = Find<FeatureConfigFunction>(module, kEntryPointNames[1], path);
    netmail = Find<FeatureNetmailFunction>(module, kEntryPointNames[2], path);
    toss = Find<FeatureTossFunction>(module, kEntryPointNames[3], path);
    scan = Find<FeatureScanFunction>(module, kEntryPointNames[4], path);
    term = Find<FeatureTermFunction>(module, kEntryPointNames[5], path);
    bit32 = Find<Feature32BitFunction>(module, kEntryPointNames[6], path);
  } catch (...) {
    ::FreeLibrary(module);
    throw;
  }
}

FeatureModule::~FeatureModule() {
  if (handle_ != nullptr) ::FreeLibrary(AsModule(handle_));
}

}  // namespace listgate
