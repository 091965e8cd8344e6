// Fields of the packed boundary records may sit at odd addresses, so they
// cannot bind to the references that gtest's assertions take: read them by value.
#ifndef LISTGATE_TESTS_SUPPORT_PACKED_VALUE_H
#define LISTGATE_TESTS_SUPPORT_PACKED_VALUE_H

namespace listgate::testing {

template <typename T>
constexpr T Value(T value) {
  return value;
}

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_SUPPORT_PACKED_VALUE_H
