#include "listgate/commands.h"

namespace listgate::command {

void AddScreenCommand(CLI::App& app) { app.add_subcommand("screen", "(not built yet)"); }

}  // namespace listgate::command
