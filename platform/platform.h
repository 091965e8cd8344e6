// What the module needs of the operating system, in one small seam: a file
// read at offsets, the existence of a path, and the local time. One source
// file implements it for each kind of system (platform_posix.cpp,
// platform_windows.cpp); the build picks one, and no other file of the module
// asks which system it runs on. Paths are 8-bit texts in the Host's character
// set, passed on as they are. Nothing here throws or takes heap memory.
#ifndef LISTGATE_PLATFORM_PLATFORM_H
#define LISTGATE_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace listgate::platform {

// A file opened for reading only, in binary mode, not inherited by child
// processes, and without denying any other process reading, writing,
// renaming or deleting it (a nodelist compiler may replace the file while a
// Host runs). Closed exactly once, when the object goes away.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const char* path) noexcept;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  bool IsOpen() const noexcept { return open_; }
  // Reads exactly `size` bytes at `offset` without moving any position that
  // another read depends on; false when fewer are there or the read fails.
  bool ReadAt(std::uint64_t offset, unsigned char* buffer, std::size_t size) noexcept;

 private:
  std::intptr_t handle_ = -1;
  bool open_ = false;
};

// Whether anything exists under the path: a file, a folder, anything.
bool PathExists(const char* path) noexcept;

// The time the file under the path was last modified; false when it cannot be told.
bool ModifiedTime(const char* path, std::time_t& modified) noexcept;

// The local broken-down time of a calendar time; false when it cannot be
// converted.
bool LocalTime(std::time_t when, std::tm& local) noexcept;

}  // namespace listgate::platform

#endif  // LISTGATE_PLATFORM_PLATFORM_H
