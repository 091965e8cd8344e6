// listgate screen: runs the feature module over the netmail area named in the
// Host configuration, a *.MSG folder or a JAM base.
#include <cstdio>
#include <iostream>
#include <memory>
#include <unistd.h>

#include "files/file_system.h"
#include "jam/jam_area.h"
#include "listgate/commands.h"
#include "moduleapi/feature_module.h"
#include "modulehost/default_module.h"
#include "modulehost/host_config.h"
#include "modulehost/log_file.h"
#include "modulehost/screen_run.h"
#include "msgarea/msg_area.h"

namespace listgate::command {
namespace {

using namespace modulehost;

// Exit codes.
constexpr int kExitSetupFailed = 1;     // nothing was touched
// Differs from kExitSetupFailed so that a script can tell a run that was done in part from one
// that never began.
constexpr int kExitSomeMessagesFailed = 3;  // the run went through; some messages are as they were

#ifndef LISTGATE_SYSTEM_CONFIG
// The build may set another path. It must be a string literal, since the help of --config joins it
// to the text around it.
#define LISTGATE_SYSTEM_CONFIG "/etc/listgate/listgate.cfg"
#endif

// Without --config: listgate.cfg in the current folder (a sysop's own setup,
// the example), else the system's configuration that the package installs.
std::string DefaultConfigPath() {
  // F_OK asks only whether the file exists. A local listgate.cfg that cannot be read is still
  // chosen, and is not passed over for the system's.
  constexpr const char* kHere = "listgate.cfg";
  return ::access(kHere, F_OK) == 0 ? kHere : LISTGATE_SYSTEM_CONFIG;
}

// An empty path means that the option was not given; Screen then looks for the default.
struct ScreenArguments {
  std::string configPath;
  std::string modulePath;
  bool dryRun = false;
  bool verbose = false;
};

// The area keeps working through files, so the caller must keep that object alive longer than the
// area. The log callback is moved into whichever kind is made.
std::unique_ptr<Area> MakeArea(const HostConfig& config, files::FileSystem& files, AreaLog log) {
  // front() needs at least one address in the configuration. The first one decides the zone handed
  // to the area, whatever zones the further ones are in.
  const std::uint16_t ourZone = config.addresses.front().zone;
  if (config.netmailKind == NetmailKind::kJam) {
    return std::make_unique<jam::JamArea>(config.netmail, ourZone, files, nullptr, std::move(log));
  }
  return std::make_unique<msgarea::MsgArea>(config.netmail, ourZone, files, std::move(log));
}

// Runs the whole command and returns its exit status. No std::exception leaves it: each ends as a
// message on standard error and status 1.
int Screen(const ScreenArguments& arguments) {
  try {
    const HostConfig config =
        ReadHostConfig(arguments.configPath.empty() ? DefaultConfigPath() : arguments.configPath);
    // The command line wins over the Module keyword, and that over the module found from the
    // program's own place.
    const std::string modulePath = !arguments.modulePath.empty() ? arguments.modulePath
                                   : !config.modulePath.empty()  ? config.modulePath
                                                                 : DefaultModulePath();
    // The log is opened outside the inner try, so that the handler can still write to it and the
    // alerts can be read after the run. A fault before this point, such as a refused
    // configuration, reaches standard error only.
    LogFile log(config.logFile);
    ScreenSummary summary;
    try {
      // The order of these locals matters: they are destroyed in reverse, so the area goes first,
      // then the file system it uses, and the module is unloaded last.
      FeatureModule module(modulePath);
      files::PosixFileSystem files;
      const std::unique_ptr<Area> area =
          MakeArea(config, files, [&log](char mark, const std::string& text) { log.Write(mark, text); });
      summary = RunScreen(config, module, *area, log, ScreenOptions{arguments.dryRun, arguments.verbose});
    } catch (const std::exception& error) {
      log.Write('!', error.what());  // the sysop reads the log, too
      // Thrown on to the outer handler, which prints the same text on standard error and sets the
      // exit status.
      throw;
    }
    // Pushes out what has been written through stdio, so that it stands before the table and the
    // summary.
    std::fflush(stdout);
    // Quiet from cron: a run that went well prints nothing, and one that did
    // not prints only the log's "!" lines, so that cron mails the sysop only
    // when there is something to see. A dry run is asked for by hand, and
    // a terminal is read by the one who started the run.
    if (arguments.dryRun) std::cout << DryRunTable(summary.rows);
    // With standard output sent to a file or a pipe, isatty is not 1, and the summary needs
    // --verbose or --dry-run.
    if (arguments.dryRun || arguments.verbose || ::isatty(STDOUT_FILENO) == 1) {
      std::cout << "listgate screen: " << SummaryLine(summary, arguments.dryRun) << std::endl;
    }
    // The alerts go to standard error after the summary, and whether or not --verbose was given.
    for (const std::string& line : log.Alerts()) std::cerr << line;
    std::cerr.flush();
    // One failed message among 200 is enough for status 3.
    return summary.failed > 0 ? kExitSomeMessagesFailed : 0;
  } catch (const std::exception& error) {
    // Output still buffered is flushed first, so that the error comes after it where both streams
    // go to one place.
    std::fflush(stdout);
    std::cerr << error.what() << std::endl;
    return kExitSetupFailed;
  }
}

// Printed as it stands below the options of --help. The exit statuses in it repeat the constants
// above and the usage status in main, so a change there has to be made here, too.
constexpr const char* kKeywords = R"(Host configuration (--config; ';' starts a comment,
keywords in any case, double quotes around a value with blanks):
  Address z:n/f[.p]   our address; the first is handed to the module, further
                      lines name our other addresses            (required)
  Netmail <path> [MSG|JAM]
                      the netmail area: a folder of *.MSG files or a JAM
                      base (its path without .jhr); the word says which,
                      else the disk does                        (required)
  Log <file>          the log, appended "<mark> DD Mon HH:MM:SS LGAT <text>" (required)
  Module <path>       another feature module of the same interface (optional)
Lines that begin with the module's feature name go to the module:
  ListGate Nodelist <index>   a nodelist index file (NODEX.ndx); up to 20 lines
  ListGate Kill               delete the message once its notice is stored
                              (default: mark it Sent and Orphan)
  ListGate KillSent           notices carry KillSent
  ListGate Quiet              no per-message lines in the log
  ListGate SysopName <name>   the name that signs the notices
  ListGate MaxAge <days>      an index older than that suspends screening for the run
  ListGate Exempt <pattern>...  addresses never unlisted: 2:240/*, 1:*, 2:*/*.*
  ListGate ReturnText <file>  the return notice's explanation from a text file,
  ListGate ForwardText <file> the forward notice's; fields {from} {fromAddress}
                              {to} {toAddress} {subject} {ourAddress} {sysop} {nodelists}
  ListGate HeaderOnly         notices carry the original's kludges, not its text
Output: nothing when nothing needs the sysop, else the log's "!" lines on
standard error; --verbose (or a terminal) adds the summary line.
Exit: 0 done; 1 configuration, log, module, nodelist or area fault (an area
the run cannot change among them), nothing touched (the reason on standard
error); 2 the command line was refused; 3 done, but some messages were left
as they were, changes an earlier run began are still unfinished, or the
record or a final sync failed (see the log); every run says 3 until they are
done.
See listgate-screen(1) and listgate.cfg(5).)";

}  // namespace

void AddScreenCommand(CLI::App& app) {
  // Shared with the callback, because the parser fills the fields and calls back only after this
  // function has returned.
  auto arguments = std::make_shared<ScreenArguments>();
  CLI::App* screen = app.add_subcommand("screen", "Screen the netmail area (*.MSG or JAM) against the nodelist");
  screen->add_option("-c,--config", arguments->configPath,
                     "Host configuration file (default: listgate.cfg in the current folder, else "
                     LISTGATE_SYSTEM_CONFIG ")");
  screen->add_option("-m,--module", arguments->modulePath,
                     "Feature module to load (default: the Module keyword, else the one installed with listgate)");
  screen->add_flag("-n,--dry-run", arguments->dryRun,
                   "Screen every message but change nothing; show a table of what would happen");
  screen->add_flag("-v,--verbose", arguments->verbose,
                   "Show everything: the module's own output and the summary line too (by default a run "
                   "prints only the log's \"!\" lines, what needs the sysop, on standard error)");
  screen->footer(kKeywords);
  // Throws for status 0 as well: main catches the RuntimeError and returns its code, so a good run
  // still ends with 0.
  screen->callback([arguments] { throw CLI::RuntimeError(Screen(*arguments)); });
}

}  // namespace listgate::command
