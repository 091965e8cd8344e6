// A file the tools read at offsets: the index the probe examines, NODEX.dat
// and NODEX.dtp for lookup. Read-only, not inherited by child processes, and
// on Windows sharing read, write and delete, so that a compile may replace it
// meanwhile. One source file per kind of system (random_read_file.cpp,
// random_read_file_windows.cpp).
#ifndef LISTGATE_NODELIST_RANDOM_READ_FILE_H
#define LISTGATE_NODELIST_RANDOM_READ_FILE_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace listgate::nodelist {

class RandomReadFile {
 public:
  RandomReadFile() = default;
  ~RandomReadFile();
  RandomReadFile(const RandomReadFile&) = delete;
  RandomReadFile& operator=(const RandomReadFile&) = delete;

  // Opens `path` for reading: 0 or an errno value.
  int Open(const std::string& path);
  // Opens `path` only if it is a regular file, which is examined before it
  // is opened (a FIFO would wait for a writer) and again after: nothing, with
  // `size` set, or what keeps it from being read ("missing", "not a regular
  // file", "cannot be examined: reason", "cannot be opened: reason").
  std::optional<std::string> OpenRegular(const std::string& path, std::int64_t& size);

  // Up to `size` bytes at `offset`; `got` says how many (fewer at the end of
  // the file). 0 or an errno value.
  int ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size, std::size_t& got) const;

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace listgate::nodelist

#endif  // LISTGATE_NODELIST_RANDOM_READ_FILE_H
