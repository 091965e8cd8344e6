// A FileSystem that fails its n-th operation, for fault loops: raise n until
// the work completes, and check after each failure that nothing was lost.
#ifndef LISTGATE_TESTS_MSGAREA_FAULTY_FILE_SYSTEM_H
#define LISTGATE_TESTS_MSGAREA_FAULTY_FILE_SYSTEM_H

#include <string>

#include "msgarea/file_system.h"

namespace listgate::testing {

class FaultyFileSystem final : public msgarea::FileSystem {
 public:
  // failAt 0: nothing fails; n: the n-th operation, of any kind, fails.
  explicit FaultyFileSystem(int failAt = 0) : failAt_(failAt) {}

  // Instead of failing, the process dies at the n-th operation, as a killed
  // run would: _exit(9) at once, or, for a new file, after writing half of it.
  void DieInsteadOfFailing() { die_ = true; }
  int calls() const { return calls_; }

  int WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) override;
  int Append(const std::string& path, std::span<const std::uint8_t> bytes) override;
  int Link(const std::string& from, const std::string& to) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int SyncDirectory(const std::string& path) override;

 private:
  bool Fails();
  msgarea::PosixFileSystem real_;
  int failAt_;
  bool die_ = false;
  int calls_ = 0;
};

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_MSGAREA_FAULTY_FILE_SYSTEM_H
