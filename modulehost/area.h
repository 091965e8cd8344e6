// The seam where an area kind plugs into the Host: the run talks to this
// interface only, and each kind of netmail area (the *.MSG folder of
// msgarea/ first) implements it.
#ifndef LISTGATE_MODULEHOST_AREA_H
#define LISTGATE_MODULEHOST_AREA_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/records.h"

namespace listgate::modulehost {

// One message of an area as the run hands it to the module.
struct AreaMessage {
  std::string name;            // how the log and the dry-run table call it: "12.msg"
  MessageHeader header{};      // names, 4D addresses, attribute word, dates
  std::string text;            // the text without its NUL, control lines with their SOH
  std::uint64_t fingerprint = 0;  // what identifies the message in a later run
};

// Where an area reports what the sysop should read in the log: a mark ('!'
// for a fault) and a line of text.
using AreaLog = std::function<void(char mark, const std::string& text)>;

// A netmail area for the length of one run. Every change either completes or
// leaves the message as it was; a failure answers false with a one-line
// reason. The run calls Open, Snapshot, then for each message Read and what
// the module's answer asks for, and Finish last.
class Area {
 public:
  virtual ~Area() = default;

  // Takes the area for this run (one run at a time) and reads what earlier
  // runs recorded. A dry run changes nothing in the area, not even leftovers.
  // False when the run cannot go on: nothing has been touched.
  virtual bool Open(bool dryRun, std::string& reason) = 0;
  // The messages present now, in number order; what the run stores later is
  // not among them. Answers their count.
  virtual bool Snapshot(std::size_t& count, std::string& reason) = 0;
  // Message `index` of the snapshot; false for one that holds no message.
  virtual bool Read(std::size_t index, AreaMessage& message, std::string& reason) = 0;

  // Whether an earlier run handed this message to the module already.
  virtual bool WasScreened(const AreaMessage& message) const = 0;
  // Notes the message as screened. With `now` false the note may wait and go
  // out with a later one (for a message left as it was, which a killed run may
  // hand over again without harm).
  virtual bool Remember(const AreaMessage& message, bool now, std::string& reason) = 0;

  // Stores a notice the module wrote: its header and its text, the pieces
  // joined, the last one's NUL included. Answers the new message's name.
  virtual bool StoreNotice(const MessageHeader& header, std::string_view text, std::string& name,
                           std::string& reason) = 0;
  // Keeps the module's changes to message `index`: the attribute word and the
  // destination point of `changed`; the rest of the stored message stays.
  virtual bool Rewrite(std::size_t index, const AreaMessage& message, const MessageHeader& changed,
                       std::string& reason) = 0;
  virtual bool Delete(std::size_t index, const AreaMessage& message, std::string& reason) = 0;

  // Makes every change of the run durable and tidies the run's records; what
  // fails goes to the log.
  virtual void Finish() = 0;
};

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_AREA_H
