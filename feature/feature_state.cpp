#include "feature/feature_state.h"

#include <cstring>
#include <new>

namespace listgate {

FeatureState& State() {
  // Constant-initialised: in place before the Host's first call.
  static constinit FeatureState state;
  return state;
}

OwnedText CopyText(const char* text) {
  const std::size_t length = std::strlen(text);
  OwnedText copy(new (std::nothrow) char[length + 1]);
  if (copy) std::memcpy(copy.get(), text, length + 1);
  return copy;
}

}  // namespace listgate
