// A fresh folder under the system's temporary folder, removed with its
// content when the test is done; and the few file helpers tests use on it.
#ifndef LISTGATE_TESTS_SUPPORT_TEMP_DIR_H
#define LISTGATE_TESTS_SUPPORT_TEMP_DIR_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/test_system.h"

namespace listgate::testing {

class TempDir {
 public:
  TempDir() : path_(MakeTempFolder()) {}
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::string File(const std::string& name) const { return *this / name; }

  // Writes a file of the folder and answers its path.
  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(*this / name, std::ios::binary) << text;
    return *this / name;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(*this / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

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

#endif  // LISTGATE_TESTS_SUPPORT_TEMP_DIR_H
