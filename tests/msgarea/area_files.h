// Small helpers for tests that look at an area on disk.
#ifndef LISTGATE_TESTS_MSGAREA_AREA_FILES_H
#define LISTGATE_TESTS_MSGAREA_AREA_FILES_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace listgate::testing {

using TemporaryDirectory = TempDir;

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every file of a directory with its bytes (a subdirectory with none).
inline std::map<std::string, std::vector<std::uint8_t>> DirectoryContents(const std::string& directory) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& item : std::filesystem::directory_iterator(directory)) {
    auto& bytes = files[item.path().filename().string()];
    if (item.is_regular_file()) bytes = ReadBytes(item.path().string());
  }
  return files;
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_MSGAREA_AREA_FILES_H
