// listgate: screen a *.MSG netmail area with a feature module, compile
// nodelists into V7 index files, and answer questions about them.
#include <CLI/CLI.hpp>

#include "listgate/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"ListGate: nodelist screening for FidoNet netmail", "listgate"};
  app.require_subcommand(1);
  app.footer("See listgate(1); each subcommand has its own page, e.g. listgate-screen(1).");
  listgate::command::AddScreenCommand(app);
  listgate::command::AddCompileCommand(app);
  listgate::command::AddLookupCommand(app);
  listgate::command::AddCheckCommand(app);
  CLI11_PARSE(app, argc, argv);
  return 0;
}
