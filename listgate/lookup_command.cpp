#include "listgate/commands.h"

namespace listgate::command {

void AddLookupCommand(CLI::App& app) { app.add_subcommand("lookup", "(not built yet)"); }

}  // namespace listgate::command
