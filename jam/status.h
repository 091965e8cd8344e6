// The outcome of an operation on a message base: success, or what kind of
// failure and a one-line reason a log can print as it is.
#ifndef LISTGATE_JAM_STATUS_H
#define LISTGATE_JAM_STATUS_H

#include <string>
#include <utility>

namespace listgate::jam {

class Status {
 public:
  enum class Kind {
    kOk,
    kDamaged,   // the bytes of the base are not what JAM allows; the reason says where
    kNotFound,  // no such message number, or its index slot is deleted
    kBusy,      // another process held the lock for the whole time we waited
    kRefused,   // a call the base cannot take as it is (not locked, read-only, ...)
    kSystem,    // a system call failed; the reason names the call, the file and errno's text
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Damaged(std::string reason) { return Status(Kind::kDamaged, std::move(reason)); }
  static Status NotFound(std::string reason) { return Status(Kind::kNotFound, std::move(reason)); }
  static Status Busy(std::string reason) { return Status(Kind::kBusy, std::move(reason)); }
  static Status Refused(std::string reason) { return Status(Kind::kRefused, std::move(reason)); }
  static Status System(std::string reason) { return Status(Kind::kSystem, std::move(reason)); }

  bool ok() const { return kind_ == Kind::kOk; }
  Kind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }

 private:
  Status(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {}
  Kind kind_ = Kind::kOk;
  std::string reason_;
};

}  // namespace listgate::jam

#endif  // LISTGATE_JAM_STATUS_H
