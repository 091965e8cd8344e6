// A fresh folder under the system's temporary folder, removed at the end.
#ifndef LISTGATE_TESTS_COMPILER_TEMP_FOLDER_H
#define LISTGATE_TESTS_COMPILER_TEMP_FOLDER_H

#include "tests/support/temp_dir.h"

namespace listgate::testing {

using TempFolder = TempDir;

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_COMPILER_TEMP_FOLDER_H
