#include "listgate/commands.h"

namespace listgate::command {

void AddCheckCommand(CLI::App& app) { app.add_subcommand("check", "(not built yet)"); }

}  // namespace listgate::command
