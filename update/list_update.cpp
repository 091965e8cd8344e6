/*
 * Works out the newest issue of a weekly list in memory, and writes it to disk as a separate step.
 * Finder collects the candidate lists and diffs from the folders; PrepareUpdate picks a starting
 * list, puts a newer full list in its place if one arrived, then applies matching diffs one after
 * another. The current text and its date are carried through these stages, and each step taken is
 * noted for the report. The new name and content are filled in only at the very end, so
 * WriteUpdatedList, called afterwards, has something to write only when the whole chain held.
 */
#include "update/list_update.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <span>

#include "compiler/crc16.h"
#include "compiler/list_choice.h"
#include "compiler/list_files.h"
#include "files/atomic_file.h"
#include "files/file_system.h"
#include "update/archive_member.h"
#include "update/nodediff.h"

namespace listgate::update {
namespace {

namespace fs = std::filesystem;
using fidonet::CalendarDate;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ".359": a plain file; ".Z59" (any letter): an archive, its packer named by the letter.
enum class NameKind { kOther, kPlain, kArchive };

// The extension counts its dot, so four characters mean three behind it; the last two must be
// digits and the first decides. ".359" is plain, ".Z59" an archive, and ".cfg" neither.
NameKind KindOfName(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  if (extension.size() != 4 || !IsDigit(extension[2]) || !IsDigit(extension[3])) return NameKind::kOther;
  if (IsDigit(extension[1])) return NameKind::kPlain;
  const char letter = extension[1];
  return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z') ? NameKind::kArchive : NameKind::kOther;
}

// A list or diff found, read whole (archives unpacked).
struct Found {
  std::string path;
  std::string content;
  std::string firstLine;
  std::optional<CalendarDate> date;  // the date its first line names
  bool loaded = false;  // content and firstLine read
};

// The whole of a list whose first line alone was read.
std::optional<UpdateFailure> Load(Found& item) {
  // An item from an archive is loaded already; reading its path again would put the packed bytes
  // in place of the unpacked list.
  if (item.loaded) return std::nullopt;
  try {
    const compiler::FileBytes bytes = compiler::ReadWholeFile(item.path);
    item.content.assign(bytes.view());
  } catch (const compiler::CompileError& error) {
    return UpdateFailure{UpdateStep::kFindList, error.what()};
  }
  item.firstLine = std::string(fidonet::FirstLine(item.content));
  item.loaded = true;
  return std::nullopt;
}

std::string DateOrNone(const std::optional<CalendarDate>& date) {
  return date ? fidonet::DateText(*date) : std::string("no date");
}

class Finder {
 public:
  Finder(const ListFamily& family, const std::vector<std::string>& arrivals) {
    // The list's own folder first, then each other folder once.
    std::set<std::string> seen;
    folders_.push_back(family.folder);
    // Compared as normalized text, so "lists/./in" and "lists/in" count as one folder; links are
    // not followed.
    seen.insert(fs::path(family.folder).lexically_normal().string());
    for (const std::string& folder : arrivals) {
      if (seen.insert(fs::path(folder).lexically_normal().string()).second) folders_.push_back(folder);
    }
  }

  // Every file NAME.nnn / NAME.Xnn in the folders, read. Unpacking failures
  // stop the update: a damaged archive may hold the week's list.
  // Plain lists are megabytes and only one of them is wanted: of those only
  // the first line is read here (wholeLists false), the rest by Load.
  std::optional<UpdateFailure> ReadAll(const std::string& name, std::vector<Found>& found, bool wholeLists) {
    for (std::size_t f = 0; f < folders_.size(); ++f) {
      std::vector<std::string> paths;
      try {
        paths = compiler::FilesOfFamily(folders_[f], name, folders_[f]);
      } catch (const compiler::CompileError& error) {
        return UpdateFailure{UpdateStep::kFindList, error.what()};
      }
      for (const std::string& path : paths) {
        const NameKind kind = KindOfName(path);
        if (kind == NameKind::kOther) continue;
        Found item;
        item.path = path;
        if (kind == NameKind::kPlain && !wholeLists) {
          // loaded stays false here: content and firstLine are empty until Load is called on the
          // item.
          item.date = compiler::ReadListHeader(path).issued;
          found.push_back(std::move(item));
          continue;
        }
        if (kind == NameKind::kArchive) {
          Unpacked unpacked = UnpackSingleFile(path);
          if (!unpacked.ok) return UpdateFailure{UpdateStep::kUnpack, path + ": cannot be unpacked: " + unpacked.error};
          item.content = std::move(unpacked.bytes);
        } else {
          try {
            const compiler::FileBytes bytes = compiler::ReadWholeFile(path);
            item.content.assign(bytes.view());
          } catch (const compiler::CompileError& error) {
            return UpdateFailure{UpdateStep::kFindList, error.what()};
          }
        }
        item.loaded = true;
        item.firstLine = std::string(fidonet::FirstLine(item.content));
        // For a diff this is the date of the list it applies to, not of the list it makes, because
        // a diff opens with the old list's first line. The check for leftover diffs in
        // PrepareUpdate relies on this.
        item.date = fidonet::ParseListHeader(item.firstLine).issued;
        found.push_back(std::move(item));
      }
    }
    return std::nullopt;
  }

 private:
  std::vector<std::string> folders_;
};

// The CRC in the first line against the rest of the list.
std::optional<std::string> CrcProblem(std::string_view list) {
  // A list that states no CRC is a problem too, not a pass.
  const std::optional<std::uint16_t> stated = fidonet::ParseListHeader(fidonet::FirstLine(list)).crc;
  if (!stated) return std::string("its first line carries no CRC");
  // The first line states the CRC and so is left out of the sum.
  const std::uint16_t actual = compiler::Crc16Xmodem(fidonet::BehindFirstLine(list));
  if (actual != *stated) {
    return "CRC " + std::to_string(actual) + " does not match the CRC " + std::to_string(*stated) + " in its first line";
  }
  return std::nullopt;
}

bool Before(const std::optional<CalendarDate>& a, const std::optional<CalendarDate>& b) {
  // A missing date sorts before every real one, and two missing dates are equal. A dated list
  // therefore beats an undated one, whichever is found first.
  if (!a || !b) return !a && b.has_value();
  return *a < *b;
}

}  // namespace

PreparedList PrepareUpdate(const ListFamily& family, const std::vector<std::string>& arrivals) {
  PreparedList prepared;
  // Returns a copy of what was prepared so far with the failure set. newName is still empty at
  // each of these exits, so passing such a result to WriteUpdatedList writes nothing.
  const auto fail = [&](UpdateStep step, std::string message) {
    prepared.failure = UpdateFailure{step, std::move(message)};
    return prepared;
  };

  // The list on the disk: the newest plain NAME.nnn in its folder.
  Finder finder(family, arrivals);
  std::vector<Found> lists;
  if (auto failure = finder.ReadAll(family.listName, lists, false)) return fail(failure->step, failure->message);
  // This pointer, and arrived below, point into lists, which must not grow or be reordered from
  // here on.
  Found* current = nullptr;
  const std::string listFolder = fs::path(family.folder).lexically_normal().string();
  for (Found& list : lists) {
    // Archives and lists from the arrival folders do not count as the list on disk; they can still
    // be taken below as arrivals.
    const bool onDisk = KindOfName(list.path) == NameKind::kPlain &&
                        fs::path(list.path).parent_path().lexically_normal().string() == listFolder;
    // Before is strict, so of two lists with the same date the one found first stays.
    if (onDisk && (current == nullptr || Before(current->date, list.date))) current = &list;
  }
  std::string content;
  std::optional<CalendarDate> date;
  if (current != nullptr) {
    if (auto failure = Load(*current)) return fail(failure->step, failure->message);
    prepared.startPath = current->path;
    prepared.startDate = date = current->date;
    content = std::move(current->content);
  }

  // A full list that arrived and is newer replaces the diff path.
  Found* arrived = nullptr;
  for (Found& list : lists) {
    // With no list on disk date is empty, and any dated list counts as newer. Undated arrivals are
    // passed over, as nothing shows that they are newer.
    if (&list == current || !list.date || !Before(date, list.date)) continue;
    if (arrived == nullptr || Before(arrived->date, list.date)) arrived = &list;
  }
  if (arrived != nullptr) {
    if (auto failure = Load(*arrived)) return fail(failure->step, failure->message);
    if (auto problem = CrcProblem(arrived->content)) return fail(UpdateStep::kCrc, arrived->path + ": " + *problem);
    content = arrived->content;
    date = arrived->date;
    prepared.steps.push_back("full list " + arrived->path + " (" + DateOrNone(date) + ") taken");
  }
  if (content.empty()) {
    return fail(UpdateStep::kFindList, family.folder + ": no " + family.listName + ".nnn found (nor an archive of one)");
  }

  // The diffs, in order: each one's first line is the first line of the list before it.
  std::vector<Found> diffs;
  if (auto failure = finder.ReadAll(family.diffName, diffs, true)) return fail(failure->step, failure->message);
  std::vector<bool> used(diffs.size(), false);
  // Each pass applies one diff and then starts over, because the list now has a new first line to
  // match; the order in which the files were found does not matter. From the list of day 352 with
  // diffs 359 and 001, the first pass applies 359, the second 001, and the third finds no match
  // and ends the loop. used lets each diff be applied once at most, so the loop ends even if a
  // diff leaves the first line unchanged.
  for (bool progress = true; progress;) {
    progress = false;
    const std::string firstLine(fidonet::FirstLine(content));
    for (std::size_t i = 0; i < diffs.size(); ++i) {
      if (used[i] || diffs[i].firstLine != firstLine) continue;
      used[i] = true;
      DiffResult result = ApplyNodediff(content, diffs[i].content);
      if (!result.applied) return fail(UpdateStep::kDiff, diffs[i].path + ": refused: " + result.error);
      // Checked after every diff, before the result replaces content, so the message names the
      // diff that spoiled the list.
      if (auto problem = CrcProblem(result.list)) {
        return fail(UpdateStep::kCrc, diffs[i].path + ": the list it makes is refused: " + *problem);
      }
      content = std::move(result.list);
      date = fidonet::ParseListHeader(fidonet::FirstLine(content)).issued;
      prepared.steps.push_back("diff " + diffs[i].path + " applied: list of " + DateOrNone(date));
      progress = true;
      break;
    }
  }
  // A diff for this list or a later one that none of the lists leads to.
  for (std::size_t i = 0; i < diffs.size(); ++i) {
    // Diffs for issues older than the final list are history and are skipped, as are undated ones.
    // If the chain ends at December 25, an unused diff dated December 18 is ignored, one dated
    // January 1 means that a diff between is missing, and one dated December 25 belongs to a
    // different list of that day.
    if (used[i] || !diffs[i].date || Before(diffs[i].date, date)) continue;
    return fail(UpdateStep::kDiff,
                diffs[i].path + ": refused: its first line (a list of " + DateOrNone(diffs[i].date) +
                    ") is not the first line of the newest list (of " + DateOrNone(date) + ")" +
                    (Before(date, diffs[i].date) ? ": a diff before it is missing" : ": it applies to another list"));
  }

  // No step means content is still the list found on disk; newName stays empty, and ListToCompile
  // then gives startPath.
  if (prepared.steps.empty()) return prepared;  // up to date
  const fidonet::ListHeader header = fidonet::ParseListHeader(fidonet::FirstLine(content));
  if (!header.issued && !header.dayNumber) {
    return fail(UpdateStep::kDiff, "the new list's first line names neither a date nor a day number");
  }
  char extension[8];
  // The day number stated in the first line goes before the one worked out from the date. It is
  // padded to three digits because KindOfName accepts no shorter extension: January 1 gives
  // ".001", where ".1" would not be found on the next run.
  std::snprintf(extension, sizeof extension, ".%03d",
                header.dayNumber ? int{*header.dayNumber} : fidonet::DayOfYear(*header.issued));
  prepared.newName = (fs::path(family.folder) / (family.listName + extension)).string();
  prepared.newList = std::move(content);
  prepared.newDate = date;
  return prepared;
}

std::optional<UpdateFailure> WriteUpdatedList(const PreparedList& prepared) {
  // An empty name covers both a list that was up to date and a failed preparation.
  if (prepared.newName.empty()) return std::nullopt;
  files::SystemFileSystem files;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(prepared.newList.data());
  const int error = files::WriteFileAtomically(files, prepared.newName, std::span(bytes, prepared.newList.size()), 0644);
  if (error != 0) return UpdateFailure{UpdateStep::kWrite, prepared.newName + ": cannot write: " + files::ErrorText(error)};
  return std::nullopt;
}

}  // namespace listgate::update
