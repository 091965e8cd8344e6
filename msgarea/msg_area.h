// The *.MSG netmail area as the Host's run uses it (modulehost/area.h): the
// folder of message files, the record of what was screened, and the three
// ways the run changes the area.
#ifndef LISTGATE_MSGAREA_MSG_AREA_H
#define LISTGATE_MSGAREA_MSG_AREA_H

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_system.h"
#include "modulehost/area.h"
#include "msgarea/netmail_area.h"
#include "msgarea/screened_record.h"

namespace listgate::msgarea {

class MsgArea final : public modulehost::Area {
 public:
  // `ourZone` is the zone of addresses whose message carries no INTL line.
  // `files` and `log` must outlive the object.
  MsgArea(const std::string& directory, std::uint16_t ourZone, files::FileSystem& files, modulehost::AreaLog log);

  bool Open(bool dryRun, std::string& reason) override;
  bool Snapshot(std::size_t& count, std::string& reason) override;
  bool Read(std::size_t index, modulehost::AreaMessage& message, std::string& reason) override;
  bool WasScreened(const modulehost::AreaMessage& message) const override;
  bool Remember(const modulehost::AreaMessage& message, bool now, std::string& reason) override;
  bool StoreNotice(const MessageHeader& header, std::string_view text, std::string& name,
                   std::string& reason) override;
  bool Rewrite(std::size_t index, const modulehost::AreaMessage& message, const MessageHeader& changed,
               std::string& reason) override;
  bool Delete(std::size_t index, const modulehost::AreaMessage& message, std::string& reason) override;
  void Finish() override;

 private:
  // What Read learnt of a message that the run may change later.
  struct Held {
    StoredMessage stored;
    FileFacts facts;
  };

  NetmailArea area_;
  ScreenedRecord record_;
  std::uint16_t ourZone_;
  modulehost::AreaLog log_;
  bool dryRun_ = false;
  std::vector<AreaEntry> snapshot_;
  std::size_t heldIndex_ = static_cast<std::size_t>(-1);
  Held held_;
};

}  // namespace listgate::msgarea

#endif  // LISTGATE_MSGAREA_MSG_AREA_H
