// Control lines made visible: every SOH byte of a message text becomes "@",
// and can be turned back when the notice that needed it was not stored.
#ifndef LISTGATE_NOTICES_SOH_MARKS_H
#define LISTGATE_NOTICES_SOH_MARKS_H

#include <cstddef>
#include <memory>

namespace listgate {

class SohMarks {
 public:
  // Room to remember the positions in a text of `length` bytes; false when
  // memory runs short.
  bool Reserve(std::size_t length);
  // Replaces every SOH before the text's NUL with "@", in place.
  void Convert(char* text);
  // Puts back every SOH that Convert replaced.
  void Restore(char* text) const;

 private:
  std::unique_ptr<unsigned char[]> converted_;  // one bit per byte of text
  std::size_t length_ = 0;
};

}  // namespace listgate

#endif  // LISTGATE_NOTICES_SOH_MARKS_H
