/*
 * Turns the names given for a compile into the lists to read, in two passes. The first resolves
 * each folder or NAME.* pattern to its newest file and takes any other name as it stands; the
 * second groups the chosen files by folder and base name and keeps one per group. Both passes rank
 * files by the header stored when each was examined, and both record the losers in the same
 * ListChoice.
 */
#include "compiler/list_choice.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "compiler/list_files.h"
#include "fidonet/ascii.h"

namespace listgate::compiler {
namespace {

namespace fs = std::filesystem;

// The day number of a NAME.nnn file name; -1 for any other extension.
int DayNumberOfName(const fs::path& path) {
  // The extension includes its dot, so size 4 means three digits: ".001" gives 1. ".000" gives 0,
  // which is why callers test the sign and not for zero.
  const std::string extension = path.extension().string();
  if (extension.size() != 4) return -1;
  int day = 0;
  for (std::size_t i = 1; i < 4; ++i) {
    if (extension[i] < '0' || extension[i] > '9') return -1;
    day = day * 10 + (extension[i] - '0');
  }
  return day;
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Files of one family: same folder, same base name, a day number.
std::optional<std::string> FamilyOf(const std::string& path) {
  const fs::path p(path);
  if (DayNumberOfName(p) < 0) return std::nullopt;
  // The key is compared as text: "a/../lists/nodelist.359" and "lists/NODELIST.001" both give
  // "lists/NODELIST". Only the base name loses its case, and symbolic links are not resolved.
  return (p.has_parent_path() ? p.parent_path().lexically_normal().string() : std::string(".")) + "/" +
         Upper(p.stem().string());
}

bool Newer(const ListInput& a, const ListInput& b) {
  // A dated list beats an undated one, then the later date wins: NODELIST.001 of 2027-01-01 beats
  // NODELIST.359 of 2026-12-25. The day number decides only when both dates are equal or both are
  // missing.
  if (a.header.issued.has_value() != b.header.issued.has_value()) return a.header.issued.has_value();
  if (a.header.issued && *a.header.issued != *b.header.issued) return *a.header.issued > *b.header.issued;
  return DayNumberOfName(fs::path(a.path)) > DayNumberOfName(fs::path(b.path));
}

std::string Described(const ListInput& list) {
  return list.header.issued ? fidonet::DateText(*list.header.issued) : std::string("no date in its first line");
}

// The newest of `candidates`; the others are passed over.
ListInput PickNewest(std::vector<ListInput> candidates, const std::string& family, ListChoice& choice) {
  // There must be at least one candidate. On a full tie Newer is false both ways, so the earlier
  // one stays.
  std::size_t best = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (Newer(candidates[i], candidates[best])) best = i;
  }
  // A second loop, because each reason names the final winner, which is known only after all are
  // compared.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (i == best) continue;
    choice.passedOver.push_back({candidates[i].path, "an older issue of " + family + " (" + Described(candidates[i]) +
                                                         "); read: " + candidates[best].path + " (" +
                                                         Described(candidates[best]) + ")"});
  }
  return candidates[best];
}

ListInput Examined(const std::string& path) { return ListInput{path, ReadListHeader(path)}; }

}  // namespace

fidonet::ListHeader ReadListHeader(const std::string& path) {
  // A line is at most 1024 characters.
  const std::string start = ReadFileStart(path, 1100);
  // A file that cannot be read gives an empty first line here, so it ranks as undated instead of
  // stopping the choice.
  return fidonet::ParseListHeader(fidonet::FirstLine(start));
}

std::vector<std::string> FilesOfFamily(const std::string& folder, std::string_view family, const std::string& what) {
  // Every step with an error code: the throwing forms would end the program
  // with a message that names no list.
  std::error_code error;
  std::vector<std::string> found;
  for (fs::directory_iterator entry(folder.empty() ? fs::path(".") : fs::path(folder), error), end;
       !error && entry != end; entry.increment(error)) {
    const fs::path candidate = entry->path();
    // Kept apart from `error`, which would end the loop and fail the whole folder.
    std::error_code typeError;  // a name that cannot be examined is no candidate
    if (candidate.extension().string().size() == 4 &&
        fidonet::EqualsIgnoringCase(candidate.stem().string(), family) && entry->is_regular_file(typeError)) {
      found.push_back(candidate.string());
    }
  }
  if (error) throw CompileError(what + ": cannot read the folder: " + error.message());
  // Directory order is unspecified; sorting makes a tie in PickNewest fall the same way on each
  // run.
  std::sort(found.begin(), found.end());
  return found;
}

ListChoice ChooseLists(const std::vector<std::string>& names, std::string_view folderFamily) {
  ListChoice choice;
  for (const std::string& name : names) {
    fs::path pattern(name);
    std::error_code error;
    // A path that does not exist is no folder either, so it goes on as a file name or pattern.
    if (fs::is_directory(pattern, error)) {
      if (folderFamily.empty()) throw CompileError(name + ": a folder: give the list's name or NAME.*");
      pattern /= std::string(folderFamily) + ".*";
    }
    if (pattern.extension() != ".*") {
      choice.chosen.push_back(Examined(name));
      continue;
    }
    const std::string stem = pattern.stem().string();
    const std::string folder = pattern.has_parent_path() ? pattern.parent_path().string() : std::string(".");
    std::vector<ListInput> candidates;
    for (const std::string& path : FilesOfFamily(folder, stem, pattern.string())) {
      // FilesOfFamily accepts any three characters, so NAME.zip is dropped here.
      if (DayNumberOfName(fs::path(path)) >= 0) candidates.push_back(Examined(path));
    }
    if (candidates.empty()) throw CompileError(pattern.string() + ": no file with a day number (" + stem + ".nnn) found");
    choice.chosen.push_back(PickNewest(std::move(candidates), Upper(stem), choice));
  }
  // Several files of one family given one by one (a shell's expansion of an
  // unquoted NAME.*): the newest stands where the first of them stood.
  std::vector<ListInput> kept;
  // Marks files already taken into an earlier group. With NODELIST.359, POINTS.359, NODELIST.001,
  // the first step takes entries 0 and 2, and entry 2 is skipped later.
  std::vector<bool> done(choice.chosen.size(), false);
  for (std::size_t i = 0; i < choice.chosen.size(); ++i) {
    if (done[i]) continue;
    const std::optional<std::string> family = FamilyOf(choice.chosen[i].path);
    // Without a day number a file belongs to no family and is kept even beside others of its name.
    if (!family) {
      kept.push_back(choice.chosen[i]);
      continue;
    }
    std::vector<ListInput> same;
    for (std::size_t k = i; k < choice.chosen.size(); ++k) {
      if (!done[k] && FamilyOf(choice.chosen[k].path) == family) {
        same.push_back(choice.chosen[k]);
        done[k] = true;
      }
    }
    kept.push_back(same.size() == 1 ? same.front()
                                    : PickNewest(std::move(same), Upper(fs::path(choice.chosen[i].path).stem().string()),
                                                 choice));
  }
  choice.chosen = std::move(kept);
  return choice;
}

}  // namespace listgate::compiler
