// The seam where an area plugs into the Host: the run talks to this
// interface only. Every kind of netmail area (the *.MSG folder of msgarea/,
// the JAM base of jam/) implements it through JournaledArea
// (journaled_area.h), which keeps the order of work the promises below rest
// on, once for every kind.
//
// What the run promises the sysop, every kind keeps: a message is handed to
// the module once; a notice and the action on its message (mark, readdress,
// delete) happen together or, if the run is killed or a write fails between
// them, the next run completes what was begun: never a second notice, never
// a message deleted without its notice.
#ifndef LISTGATE_MODULEHOST_AREA_H
#define LISTGATE_MODULEHOST_AREA_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "moduleapi/records.h"

namespace listgate::modulehost {

// One message of an area as the run hands it to the module.
struct AreaMessage {
  std::string name;               // how the log and the dry-run table call it: "12.msg"
  MessageHeader header{};         // names, 4D addresses, attribute word, dates
  std::string text;               // the text without its NUL, control lines with their SOH
  std::uint64_t fingerprint = 0;  // what identifies the message in a later run, whatever its name
};

// A notice the module wrote: its header, and its text as its pieces came,
// joined, the last one's NUL included.
struct Notice {
  MessageHeader header{};
  std::string text;
};

enum class Action {
  kKeep,     // leave the message as it is
  kRewrite,  // keep the changed attribute word and destination point
  kDelete,
};

// What the run asks for one message the module has seen.
struct Change {
  std::size_t index = 0;        // of the message in the snapshot (the one Read last)
  std::string name;
  std::uint64_t fingerprint = 0;
  std::vector<Notice> notices;  // stored first; the action waits for them
  Action action = Action::kKeep;
  // kRewrite: the attribute word and the destination point as the module
  // left them, all of its header the area may change (a whole header here
  // would be most of a staged change, held for every message of a batch).
  std::uint32_t attr = 0;
  std::uint16_t destPoint = 0;
};

// How a change ended.
struct ChangeResult {
  std::vector<std::string> noticeNames;  // the notices stored, by name
  bool done = false;                     // the notices stored and the action carried out
  std::string failure;                   // when not done: what went wrong and what the next run does
};

// Where an area reports what the sysop should read in the log: a mark ('!'
// for a fault) and a line of text.
using AreaLog = std::function<void(char mark, const std::string& text)>;

// A netmail area for the length of one run. The run calls Open, Snapshot,
// then for each message Read and, for each message it handed to the module,
// Stage; Commit carries out what was staged, as often as the run likes;
// EndRun comes last, in a real run.
class Area {
 public:
  virtual ~Area() = default;

  // Takes the area for this run (one run at a time), reads what earlier runs
  // recorded, and completes the changes a killed or failed run began. A dry
  // run changes nothing, not even leftovers. False when the run cannot go on:
  // nothing has been touched.
  virtual bool Open(bool dryRun, std::string& reason) = 0;
  // The messages present now, in number order; what the run stores later is
  // not among them. Answers their count.
  virtual bool Snapshot(std::size_t& count, std::string& reason) = 0;
  // Message `index` of the snapshot; false for one that holds no message
  // (`message.name` is set either way).
  virtual bool Read(std::size_t index, AreaMessage& message, std::string& reason) = 0;
  // Whether an earlier run handed this message to the module already.
  virtual bool WasScreened(const AreaMessage& message) const = 0;

  // Queues the change for the message read last.
  virtual void Stage(Change change) = 0;
  // Carries out every change staged since the last Commit, durably: the
  // results in the order of staging.
  virtual std::vector<ChangeResult> Commit() = 0;
  // How much is staged: Commit is due before it grows without bound.
  virtual std::size_t StagedBytes() const = 0;
  // The largest notice (its text as the module's pieces come, joined, NUL
  // included) that the area stores as a message it can read back.
  virtual std::size_t MaxNoticeSize() const = 0;

  // Makes everything of the run durable and tidies the run's records; what
  // fails goes to the log. Answers the failures the run has not counted yet,
  // each one more failed message of the run: the changes an earlier run began
  // that stay unfinished, and a final sync or a rewrite of the record that
  // failed. A run that answers 0 left nothing behind.
  virtual int EndRun() = 0;
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_AREA_H
