#include "listgate/commands.h"

namespace listgate::command {

void AddCompileCommand(CLI::App& app) { app.add_subcommand("compile", "(not built yet)"); }

}  // namespace listgate::command
