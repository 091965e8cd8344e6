// listgate: screen a netmail area with a feature module, compile nodelists
// into V7 index files, and answer questions about them. On Windows
// (listgate.exe) the nodelist tools only: there the Host that screens is the
// sysop's own tosser, which loads listgate.dll (LISTGATE_HOST_COMMANDS is
// then not defined).
#include <CLI/CLI.hpp>

#include <iostream>

#include "listgate/commands.h"

namespace {

// Exit status of a command line that cannot be understood, as Debian's tools
// answer it (each subcommand's own faults have their own statuses).
constexpr int kExitUsage = 2;

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"ListGate: nodelist screening for FidoNet netmail", "listgate"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "listgate " LISTGATE_VERSION " - MIT licence");
#ifdef LISTGATE_HOST_COMMANDS
  app.footer("See listgate(1); each subcommand has its own page, e.g. listgate-screen(1).");
  listgate::command::AddScreenCommand(app);
#else
  app.footer("See README.txt beside listgate.exe.");
#endif
  listgate::command::AddCompileCommand(app);
  listgate::command::AddLookupCommand(app);
  listgate::command::AddCheckCommand(app);
  listgate::command::AddUpdateCommand(app);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);  // --help or --version, printed
  } catch (const CLI::RuntimeError& failure) {
    return failure.get_exit_code();  // a subcommand's own status, its message already given
  } catch (const CLI::ParseError& error) {
    if (argc <= 1) {
      std::cerr << app.help();  // no subcommand: the usage
    } else {
      app.exit(error);
    }
    return kExitUsage;
  }
  return 0;
}
