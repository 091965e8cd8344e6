// A fresh folder under the system's temporary folder, removed at the end.
#ifndef LISTGATE_TESTS_COMPILER_TEMP_FOLDER_H
#define LISTGATE_TESTS_COMPILER_TEMP_FOLDER_H

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace listgate::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "listgate-compiler-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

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

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_COMPILER_TEMP_FOLDER_H
