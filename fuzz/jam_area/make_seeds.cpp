// Writes seeds of the JAM area's fuzz target into a folder, each a whole base
// in the target's input format (jam_area_fuzzer.cpp): bases this code makes
// (empty; three netmails; one deleted and one readdressed; a journal with a
// change a killed run began), and, for each NAME=BASE argument, the base at
// BASE (its path without extension) as another tool left it, with its
// journal if it has one. Run by hand when the seeds need renewing
// (make_seeds.sh passes a base crashmail tossed):
//   jam_area_fuzz_seeds fuzz/corpus/jam_area [NAME=BASE...]
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "files/append_log.h"
#include "moduleapi/records.h"
#include "fidonet/address.h"
#include "jam/jam_address.h"
#include "jam/jam_area.h"
#include "jam/jam_files.h"
#include "jam/jam_layout.h"
#include "jam/jam_netmail.h"
#include "jam/message_base.h"
#include "modulehost/change_intent.h"

namespace {

using namespace listgate;
using namespace listgate::jam;

// Fixed, not taken from the clock, so that the messages' dates are the same on every run.
constexpr std::uint32_t kWritten = 1797242400;

void Check(const Status& status) {
  if (!status.ok()) {
    std::fprintf(stderr, "%s\n", status.reason().c_str());
    std::exit(1);
  }
}

// A file that cannot be opened reads as empty, so a base without a journal or a .jlr still packs,
// with nothing in that place.
std::string ReadOrEmpty(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Lowest byte first, as TakeLength in jam_input.cpp reads it: 300 becomes 2C 01 00 00.
void PutLength(std::string& out, std::size_t length) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
}

// The base at `base` (and its journal) as one input of the target.
void Pack(const std::string& base, const std::string& output) {
  // The order .jhr, .jdt, .jdx, .jlr must stay that of LoadInput, which tells the parts apart by
  // position alone.
  const std::string parts[4] = {ReadOrEmpty(HeaderFileName(base)), ReadOrEmpty(TextFileName(base)),
                                ReadOrEmpty(IndexFileName(base)), ReadOrEmpty(LastReadFileName(base))};
  std::string input;
  for (const std::string& part : parts) PutLength(input, part.size());
  for (const std::string& part : parts) input += part;
  // The journal gets no length: the target takes whatever follows the four files as the journal.
  input += ReadOrEmpty(base + kJournalSuffix);
  std::ofstream(output, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
}

// Builds one message with its addresses, names, subject and message id as subfields. The id is the
// origin address and the serial in eight hex digits, so serial 0x11 ends in "00000011"; each
// message needs its own serial to keep the ids apart.
NewMessage Netmail(const std::string& from, NodeAddress orig, const std::string& to, NodeAddress dest,
                   std::uint32_t attribute, const std::string& body, std::uint32_t serial) {
  char id[16];
  std::snprintf(id, sizeof id, "%08x", serial);
  NewMessage message;
  message.header.fixed.attribute = attribute | kAttrTypeNet;
  message.header.fixed.dateWritten = kWritten;
  message.header.fixed.dateProcessed = kWritten + 60;
  message.header.subfields = {
      {kSubfieldOAddress, 0, FormatJamAddress(orig)},
      {kSubfieldDAddress, 0, FormatJamAddress(dest)},
      {kSubfieldSenderName, 0, from},
      {kSubfieldReceiverName, 0, to},
      {kSubfieldSubject, 0, "About " + to},
      {kSubfieldMsgId, 0, fidonet::AddressText(orig) + " " + id},
  };
  message.text = body;
  return message;
}

// The three differ on purpose: a plain local one, a private one to 2:999/9 whose text opens with
// control lines, and one from zone 1 with no text at all. The seeds below pick them by position,
// so their order matters.
std::vector<NewMessage> ThreeNetmails() {
  return {Netmail("Carl Hub", {2, 240, 5, 2}, "Sysop Ten", {2, 240, 1, 0}, kAttrLocal, "Hello.\rSecond line.\r", 0x11),
          Netmail("Dora Point", {2, 240, 1, 3}, "Nobody Listed", {2, 999, 9, 0}, kAttrLocal | kAttrPrivate,
                  "\x01" "INTL 2:999/9 2:240/1\r\x01TOPT 0\rTo an unlisted node.\r", 0x12),
          Netmail("Eve Far", {1, 100, 2, 0}, "Sysop Ten", {2, 240, 1, 7}, 0, "", 0x13)};
}

// A base made by this code in `folder`, changed by `change`, packed as `name`.
template <typename Change>
void Ours(const std::string& folder, const std::string& output, const char* name, Change change) {
  // `change` gets the open, locked base and also its path, for a seed that has to put a file
  // beside the base.
  const std::string base = folder + "/" + name;
  std::unique_ptr<MessageBase> made;
  Check(MessageBase::Create(base, 1765000000, made));
  Check(made->Lock());
  change(*made, base);
  Check(made->Sync());
  // Pack reads the files by name, so the base is synced and let go before that.
  made.reset();
  Pack(base, output + "/ours-" + name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [NAME=BASE...]\n", argv[0]);
    return 2;
  }
  const std::string output = argv[1];
  // A writable array, since mkdtemp puts the folder's real name over the X's.
  char scratch[] = "/tmp/jam_seeds.XXXXXX";
  if (::mkdtemp(scratch) == nullptr) return 1;
  const std::string folder = scratch;

  Ours(folder, output, "empty", [](MessageBase&, const std::string&) {});
  Ours(folder, output, "three", [](MessageBase& base, const std::string&) {
    std::vector<std::uint32_t> numbers;
    Check(base.AppendMessages(ThreeNetmails(), numbers));
  });
  Ours(folder, output, "deleted-and-readdressed", [](MessageBase& base, const std::string&) {
    std::vector<std::uint32_t> numbers;
    Check(base.AppendMessages(ThreeNetmails(), numbers));
    // The second message is deleted; the third is read back first because its new header is made
    // from the stored one.
    Check(base.DeleteMessage(numbers[1]));
    Message message;
    Check(base.ReadMessage(numbers[2], message));
    Check(base.ReplaceHeader(numbers[2], RewriteHeader(message.header, 0, 0)));
  });
  // The journal says that the second message is to be deleted, but the base still holds it: the
  // state of a run stopped between writing its intent and acting on it.
  Ours(folder, output, "journal-unfinished", [](MessageBase& base, const std::string& path) {
    std::vector<std::uint32_t> numbers;
    Check(base.AppendMessages(ThreeNetmails(), numbers));
    Message message;
    Check(base.ReadMessage(numbers[1], message));
    // Names, subject and addresses repeat those of the second message in ThreeNetmails, where
    // Netmail makes the subject from "About " and the receiver's name. A change there has to be
    // made here too.
    MessageHeader moduleView{};
    std::snprintf(moduleView.from, sizeof moduleView.from, "Dora Point");
    std::snprintf(moduleView.to, sizeof moduleView.to, "Nobody Listed");
    std::snprintf(moduleView.subject, sizeof moduleView.subject, "About Nobody Listed");
    moduleView.orig = {2, 240, 1, 3};
    moduleView.dest = {2, 999, 9, 0};
    modulehost::ChangeIntent intent;
    intent.id = 1;
    // Taken from the message as read back, so that it describes what the base really stores.
    intent.fingerprint = Fingerprint(message.header, message.text);
    intent.name = MessageName(numbers[1]);
    intent.action = modulehost::Action::kDelete;
    intent.notices = {EncodeNotice(ComposeNotice(moduleView, "2:999/9 is not in the nodelist.\r", 0x21, kWritten))};
    // A journal of one entry, written under the name Pack looks for once this change returns.
    const std::string journal = files::AppendLog::Encode({modulehost::EncodeIntent(intent)});
    std::ofstream(path + kJournalSuffix, std::ios::binary).write(journal.data(), static_cast<std::streamsize>(journal.size()));
  });

  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    // Split at the first '=', so BASE may hold more of them: "a=/tmp/x=y" packs /tmp/x=y as "a".
    // These names get no "ours-" in front.
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
      std::fprintf(stderr, "%s: not NAME=BASE\n", argv[i]);
      return 2;
    }
    Pack(argument.substr(equals + 1), output + "/" + argument.substr(0, equals));
  }
  std::error_code ignored;
  // Only the working bases go; the packed seeds are already in `output`.
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
