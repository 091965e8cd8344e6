// What a notice carries in place of a text too large for the area: the
// message's control lines (each line that begins with SOH, the SOH shown as
// "@" as everywhere in a notice), then one line saying that the text was
// left out; the same piece a HeaderOnly notice carries.
#ifndef LISTGATE_MODULEHOST_TEXT_LEFT_OUT_H
#define LISTGATE_MODULEHOST_TEXT_LEFT_OUT_H

#include <string>
#include <string_view>

namespace listgate::modulehost {

// The line that stands for the text, English and German side by side.
inline constexpr std::string_view kTextLeftOutLine =
    "The text of this message was left out. | Der Text dieser Nachricht wurde weggelassen.\r";

// The piece for `text`, the message's text as stored (its SOH not yet shown).
std::string TextLeftOut(std::string_view text);

}  // namespace listgate::modulehost

#endif  // LISTGATE_MODULEHOST_TEXT_LEFT_OUT_H
