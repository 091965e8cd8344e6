// listgate.exe is built without libarchive: Debian, where it is built, has
// no libarchive for MinGW. An archive is refused with what to do instead;
// the plain lists and nodediffs a tosser or the sysop unpacks are read as
// everywhere.
#include "update/archive_member.h"

#include <filesystem>

namespace listgate::update {

Unpacked UnpackSingleFile(const std::string& path) {
  Unpacked refused;
  const std::string name = std::filesystem::path(path).filename().string();
  refused.error = "listgate.exe does not unpack archives: unpack " + name +
                  " in its folder with your own unpacker, remove " + name + ", and run update again";
  return refused;
}

}  // namespace listgate::update
