// The sysop's own explanation for a notice: a text file read once at
// configuration, whose fields are filled in for each notice.
//
// Fields, written in braces and matched without regard to case:
//   {from} {to} {subject}                     the message's names and subject
//   {fromAddress} {toAddress} {ourAddress}    addresses, ".point" only when not 0
//   {sysop}                                   the SysopName
//   {nodelists}                               the index files consulted, as configured
// Anything else is taken as it stands: an unknown "{word}" stays, so does a
// "{" without "}". Line ends (LF or CR LF) become CR, NUL bytes are left out
// (a message text ends at its first NUL).
//
// The explanation of a notice never passes kExplanationSize - 1 bytes: the
// filled text, then the original header block (the From, To and Subj lines
// the built-in text ends with). Each field is filled within its width, so a
// text is cut, once, when read: at the last line end at which it still fits
// with every field at its full width.
#ifndef LISTGATE_NOTICES_TEXT_TEMPLATE_H
#define LISTGATE_NOTICES_TEXT_TEMPLATE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "moduleapi/records.h"

namespace listgate {

// The explanation's buffer: 4095 bytes of text and room for a NUL.
inline constexpr std::size_t kExplanationSize = 4096;

// The widths of the fields, in bytes.
inline constexpr std::size_t kNameFieldWidth = sizeof(MessageHeader::from);        // {from}, {to}: 36
inline constexpr std::size_t kSubjectFieldWidth = sizeof(MessageHeader::subject);  // {subject}: 72
inline constexpr std::size_t kAddressFieldWidth = 23;   // "65535:65535/65535.65535"
inline constexpr std::size_t kSysopFieldWidth = 72;     // {sysop}: a longer name is cut
inline constexpr std::size_t kNodelistsFieldWidth = 512;  // {nodelists}: paths joined with ", ", cut

// The longest end a notice from a text can have: a CR that ends the text's
// last line, an empty line, the separator line, the From and To lines
// ("From: name (zone:net/node.point)") and the Subj line, an empty line.
inline constexpr std::size_t kHeaderBlockLimit =
    1 + 1 + 79 + 2 * (6 + kNameFieldWidth + 2 + kAddressFieldWidth + 2) + (6 + kSubjectFieldWidth + 1) + 1;
// What that leaves the filled text: 3796 bytes.
inline constexpr std::size_t kTemplateRoom = kExplanationSize - 1 - kHeaderBlockLimit;
static_assert(kHeaderBlockLimit == 299 && kTemplateRoom == 3796);

// No more than this is read of a file; a longer file is cut.
inline constexpr std::size_t kTemplateReadLimit = 16384;

// A text as read: its bytes (no NUL at the end) and how many. Empty
// (null) when none was read: the built-in text serves.
struct TextTemplate {
  std::unique_ptr<char[]> text;
  std::size_t length = 0;
};

enum class TemplateCut {
  kWhole,      // every byte kept
  kTooLong,    // the text alone is longer than the room (or the read limit)
  kFields,     // the text fits, but not with its fields at their full widths
};

// Converts line ends and drops NUL bytes in place, then cuts the text at
// the last line end at which it fits with every field at its full width (or,
// when not even its first line fits, at the last whole field or byte that
// does). `moreFollows`: the text is the first part of a longer file; its
// unfinished last line is dropped and it counts as too long. The text's new
// length goes to `length`.
TemplateCut PrepareTemplate(char* text, std::size_t size, bool moreFollows, std::size_t& length);

enum class TemplateLoad {
  kRead,          // read and prepared; see `cut`
  kUnreadable,    // the file cannot be opened or read
  kOutOfMemory,
};

// Reads and prepares the file (std::fopen, binary), a regular file (or a link
// to one) only: a FIFO, a device or a folder is kUnreadable, and never
// opened. On kRead the text is replaced; otherwise it is left as it was.
TemplateLoad LoadTemplateFile(const char* path, TextTemplate& loaded, TemplateCut& cut);

// What a notice's explanation is filled with. Names and the subject are
// read within their widths whether or not the Host left a NUL in them.
struct TemplateValues {
  const MessageHeader* message = nullptr;
  NodeAddress ourAddress{};
  const char* sysop = nullptr;      // null: none
  const char* nodelists = nullptr;  // null: none
};

// Fills the text into `buffer` (kExplanationSize bytes), then the original
// header block, and answers the length (at most kExplanationSize - 1; the NUL
// is written but not counted). A text that was not prepared is still cut to
// fit, at its last line end.
std::uint32_t FillTemplate(char* buffer, const char* text, std::size_t length, const TemplateValues& values);

}  // namespace listgate

#endif  // LISTGATE_NOTICES_TEXT_TEMPLATE_H
