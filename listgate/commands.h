// The subcommands of the listgate command. Each adds itself to the app.
#ifndef LISTGATE_LISTGATE_COMMANDS_H
#define LISTGATE_LISTGATE_COMMANDS_H

#include <CLI/CLI.hpp>

namespace listgate::command {

void AddScreenCommand(CLI::App& app);   // screen_command.cpp
void AddCompileCommand(CLI::App& app);  // compile_command.cpp
void AddLookupCommand(CLI::App& app);   // lookup_command.cpp
void AddCheckCommand(CLI::App& app);    // check_command.cpp

}  // namespace listgate::command

#endif  // LISTGATE_LISTGATE_COMMANDS_H
