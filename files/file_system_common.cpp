// What the file system seam does the same way on every system.
#include "files/file_system.h"

namespace listgate::files {

int FileSystem::WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) {
  std::unique_ptr<NewFile> file;
  if (const int error = CreateNew(path, mode, file); error != 0) return error;
  int error = file->Write(bytes);
  if (error == 0) error = file->Sync();
  if (const int closed = file->Close(); error == 0) error = closed;
  if (error != 0) Unlink(path);
  return error;
}

}  // namespace listgate::files
