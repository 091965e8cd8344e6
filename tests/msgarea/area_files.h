// Small helpers for tests that look at an area on disk.
#ifndef LISTGATE_TESTS_MSGAREA_AREA_FILES_H
#define LISTGATE_TESTS_MSGAREA_AREA_FILES_H

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace listgate::testing {

// A fresh empty directory under the test's temporary directory, removed at the end.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "listgate-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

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

#endif  // LISTGATE_TESTS_MSGAREA_AREA_FILES_H
