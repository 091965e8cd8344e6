/*
 * Swaps SOH bytes for "@" in place and records their positions in a bitmap, so Restore leaves
 * original "@" characters alone.
 */
#include "notices/soh_marks.h"

#include <cstring>
#include <new>

namespace listgate {

namespace {
constexpr char kSoh = '\x01';
}

// After false, length_ is set without a bitmap, so Convert must not follow.
bool SohMarks::Reserve(std::size_t length) {
  length_ = length;
  converted_.reset(new (std::nothrow) unsigned char[length / 8 + 1]);
  if (converted_) std::memset(converted_.get(), 0, length / 8 + 1);
  return converted_ != nullptr;
}

void SohMarks::Convert(char* text) {
  for (std::size_t i = 0; i < length_ && text[i] != '\0'; ++i) {
    if (text[i] == kSoh) {
      text[i] = '@';
      converted_[i / 8] = static_cast<unsigned char>(converted_[i / 8] | (1u << (i % 8)));
    }
  }
}

void SohMarks::Restore(char* text) const {
  for (std::size_t i = 0; i < length_; ++i) {
    // Bit 2 of byte 1 stands for position 10.
    if (((static_cast<unsigned>(converted_[i / 8]) >> (i % 8)) & 1u) != 0) text[i] = kSoh;
  }
}

}  // namespace listgate
