// The subcommands of the listgate command. Each adds itself to the app.
#ifndef LISTGATE_LISTGATE_COMMANDS_H
#define LISTGATE_LISTGATE_COMMANDS_H

#include <CLI/CLI.hpp>

#include "compiler/compile_job.h"

namespace listgate::command {

void AddScreenCommand(CLI::App& app);   // screen_command.cpp
void AddCompileCommand(CLI::App& app);  // compile_command.cpp
void AddLookupCommand(CLI::App& app);   // lookup_command.cpp
void AddCheckCommand(CLI::App& app);    // check_command.cpp
void AddUpdateCommand(CLI::App& app);   // update_command.cpp

// The lists a compile read, with their dates and CRC verdicts, and those it
// passed over (compile_command.cpp; update prints the same).
void PrintInputs(const compiler::CompileReport& report);

}  // namespace listgate::command

#endif  // LISTGATE_LISTGATE_COMMANDS_H
