/*
 * Turns changes and their completions into the bytes of journal entries, and a list of such
 * entries back into the changes still to be done. EncodeIntentInto and DecodeIntent must go
 * through the fields in the same order and widths, and EncodedIntentSize must add up the same
 * widths. PendingIntents goes through the list twice, first for the done ids and then through
 * AllIntents, and keeps what no done id covers.
 */
#include "modulehost/change_intent.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "fidonet/little_endian.h"

namespace listgate::modulehost {
namespace {

constexpr char kIntent = 'I';
constexpr char kDone = 'D';

// `bytes` of 1, 2, 4 or 8.
void Put(std::string& out, std::uint64_t value, int bytes) {
  std::uint8_t encoded[8];
  fidonet::StoreLe32(encoded, static_cast<std::uint32_t>(value & 0xFFFFFFFFu));
  fidonet::StoreLe32(encoded + 4, static_cast<std::uint32_t>(value >> 32));
  // The low byte comes first in the buffer, so its first `bytes` bytes hold the low end of the
  // value: 0x1234 in 2 bytes goes out as 34 12.
  out.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(bytes));
}

// Reads little-endian numbers and counted bytes, never past the end.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  // `size` of 1, 2, 4 or 8.
  bool Number(int size, std::uint64_t& value) {
    // at_ never passes the size, so this subtraction cannot wrap. A read that fails leaves at_
    // where it was.
    if (bytes_.size() - at_ < static_cast<std::size_t>(size)) return false;
    const auto* at = reinterpret_cast<const std::uint8_t*>(bytes_.data() + at_);
    value = size == 1 ? at[0] : size == 2 ? fidonet::LoadLe16(at) : fidonet::LoadLe32(at);
    if (size == 8) value |= std::uint64_t{fidonet::LoadLe32(at + 4)} << 32;
    at_ += static_cast<std::size_t>(size);
    return true;
  }
  bool Bytes(std::size_t size, std::string& out) {
    if (bytes_.size() - at_ < size) return false;
    out.assign(bytes_.substr(at_, size));
    at_ += size;
    return true;
  }
  bool AtEnd() const { return at_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

std::optional<ChangeIntent> DecodeIntent(Reader& in) {
  ChangeIntent intent;
  std::uint64_t action = 0, attr = 0, point = 0, nameLength = 0, count = 0;
  // The reads run left to right, in the order of the layout, and stop at the first that fails. An
  // action above 2 is turned down here, before the cast below makes an enum of it.
  if (!in.Number(8, intent.id) || !in.Number(8, intent.fingerprint) || !in.Number(1, action) || action > 2 ||
      !in.Number(4, attr) || !in.Number(2, point) || !in.Number(2, nameLength) ||
      !in.Bytes(static_cast<std::size_t>(nameLength), intent.name) || !in.Number(2, count)) {
    return std::nullopt;
  }
  intent.action = static_cast<Action>(action);
  intent.attr = static_cast<std::uint32_t>(attr);
  intent.destPoint = static_cast<std::uint16_t>(point);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint64_t size = 0;
    std::string notice;
    // A count larger than the bytes bear out ends here, at the first notice that is missing.
    if (!in.Number(4, size) || !in.Bytes(static_cast<std::size_t>(size), notice)) return std::nullopt;
    intent.notices.push_back(std::move(notice));
  }
  // Bytes left over mean the lengths did not describe the entry, so the whole of it is refused.
  if (!in.AtEnd()) return std::nullopt;
  return intent;
}

}  // namespace

std::size_t EncodedIntentSize(const ChangeIntent& intent) {
  // The fixed fields come to 28 bytes; a name of 5 and one notice of 10 make 28 + 5 + 4 + 10 = 47.
  // The name is cut at 0xFFFF as in EncodeIntentInto, since its length has two bytes.
  std::size_t size = 1 + 8 + 8 + 1 + 4 + 2 + 2 + std::min<std::size_t>(intent.name.size(), 0xFFFF) + 2;
  for (const std::string& notice : intent.notices) size += 4 + notice.size();
  return size;
}

std::string EncodeIntent(const ChangeIntent& intent) {
  std::string out;
  out.reserve(EncodedIntentSize(intent));
  EncodeIntentInto(out, intent);
  return out;
}

void EncodeIntentInto(std::string& out, const ChangeIntent& intent) {
  out += kIntent;
  Put(out, intent.id, 8);
  Put(out, intent.fingerprint, 8);
  Put(out, static_cast<std::uint64_t>(intent.action), 1);
  Put(out, intent.attr, 4);
  Put(out, intent.destPoint, 2);
  const std::size_t nameLength = std::min<std::size_t>(intent.name.size(), 0xFFFF);
  Put(out, nameLength, 2);
  out.append(intent.name, 0, nameLength);
  Put(out, intent.notices.size(), 2);
  for (const std::string& notice : intent.notices) {
    Put(out, notice.size(), 4);
    out += notice;
  }
}

std::string EncodeDone(std::uint64_t id) {
  std::string out(1, kDone);
  Put(out, id, 8);
  return out;
}

std::vector<ChangeIntent> AllIntents(const std::vector<std::string>& entries) {
  std::vector<ChangeIntent> intents;
  for (const std::string& entry : entries) {
    if (entry.empty() || entry[0] != kIntent) continue;
    Reader in(std::string_view(entry).substr(1));
    if (std::optional<ChangeIntent> intent = DecodeIntent(in)) intents.push_back(std::move(*intent));
  }
  return intents;
}

std::vector<ChangeIntent> PendingIntents(const std::vector<std::string>& entries, std::uint64_t& highestId) {
  // Done ids are gathered before any intent is looked at, so the place of a done entry in the list
  // does not matter.
  std::set<std::uint64_t> done;
  for (const std::string& entry : entries) {
    if (entry.empty() || entry[0] != kDone) continue;
    Reader in(std::string_view(entry).substr(1));
    std::uint64_t id = 0;
    if (in.Number(8, id) && in.AtEnd()) done.insert(id);
  }
  std::vector<ChangeIntent> intents = AllIntents(entries);
  highestId = 0;
  // Taken before the finished intents are erased, so their ids count too: intents 4 and 7 with 7
  // done leave intent 4 and a highestId of 7. Without intents it is 0.
  for (const ChangeIntent& intent : intents) highestId = std::max(highestId, intent.id);
  std::erase_if(intents, [&](const ChangeIntent& intent) { return done.count(intent.id) != 0; });
  return intents;
}

}  // namespace listgate::modulehost
