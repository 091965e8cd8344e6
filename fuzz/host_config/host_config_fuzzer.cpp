// Fuzz target for the reader of the Host's configuration file. Whatever the
// text, the reader either refuses it with a message that names the file, or
// gives a configuration with its required settings, addresses with a zone,
// and the module's lines in file order, none of them empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "modulehost/host_config.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using listgate::modulehost::ConfigError;
  using listgate::modulehost::HostConfig;
  HostConfig config;
  try {
    config = listgate::modulehost::ParseHostConfig(text, "fuzz.cfg");
  } catch (const ConfigError& error) {
    Require(std::string_view(error.what()).starts_with("fuzz.cfg:"));
    return 0;
  }
  Require(!config.addresses.empty() && !config.netmail.empty() && !config.logFile.empty());
  for (const auto& address : config.addresses) Require(address.zone != 0);
  int lastLine = 0;
  for (const auto& line : config.featureLines) {
    Require(!line.words.empty() && line.line > lastLine && line.file == "fuzz.cfg");
    lastLine = line.line;
  }
  return 0;
}
