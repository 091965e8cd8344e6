// What the test support needs of the operating system: where the built module
// is, fresh temporary files and folders, the local time, standard output
// caught at its descriptor, and a mark of the files the process holds open.
// One source file per kind of system implements it (test_system_posix.cpp,
// test_system_windows.cpp), chosen in tests/CMakeLists.txt, as the module
// chooses its platform seam; no test asks which system it runs on.
#ifndef LISTGATE_TESTS_SUPPORT_TEST_SYSTEM_H
#define LISTGATE_TESTS_SUPPORT_TEST_SYSTEM_H

#include <ctime>
#include <string>

namespace listgate::testing {

// The module this build made. On Windows it is listgate.dll beside the test
// program, found from the program's own path: a Host loads it from its own
// folder, and Windows takes no Unix path (Wine would, and so hide a mistake).
std::string BuiltModulePath();

// A new, empty folder or file under the system's temporary folder; its path.
std::string MakeTempFolder();
std::string MakeTempFile();
// A FIFO (named pipe) at `path`: opening it for reading waits for a writer.
// False where the system has none in its file system (Windows).
bool MakeFifo(const std::string& path);

// The local broken-down time of a calendar time, as the C library gives it,
// for tests to compare the module's stamps with.
std::tm LocalTimeOf(std::time_t when);

// A number that is the same before and after code that closed every file it
// opened: the lowest free descriptor on POSIX, the count of the process's
// handles on Windows.
long OpenFilesMark();

// Redirects standard output (descriptor 1, which the module's printf writes
// through) into a temporary file for its lifetime. Text() answers what has
// reached the descriptor: what the module flushed, byte for byte (on Windows
// the file is binary, so no newline is translated).
class StdoutCapture {
 public:
  StdoutCapture();
  ~StdoutCapture();
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;
  std::string Text() const;

 private:
  int saved_ = -1;
  int file_ = -1;
  std::string path_;  // the file's name where it has to be removed by name
};

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_TEST_SYSTEM_H
