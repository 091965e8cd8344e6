// Weekly nodelists and nodediffs shaped as a network issues them, for the
// update's tests: each week's list has a dated first line with its CRC, the
// diff between two weeks deletes the old first line, adds the new one, and
// copies, deletes and adds the body as FTS-5000 lays it out; archives are
// packed with libarchive itself.
#ifndef LISTGATE_TESTS_UPDATE_WEEKLY_LISTS_H
#define LISTGATE_TESTS_UPDATE_WEEKLY_LISTS_H

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/compiler/dated_list.h"

namespace listgate::testing {

using Body = std::vector<std::string>;  // lines without their line ends

inline std::string Joined(const Body& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::string WeeklyList(const fidonet::CalendarDate& date, const Body& body, const std::string& what = "Nodelist") {
  return DatedList(date, Joined(body), what);
}

// The diff from one week's list to the next: the common head copied, the
// middle deleted and added, the common tail copied.
inline std::string MakeDiff(const std::string& oldHeader, const std::string& newHeader, const Body& oldBody,
                            const Body& newBody) {
  std::size_t head = 0;
  while (head < oldBody.size() && head < newBody.size() && oldBody[head] == newBody[head]) ++head;
  std::size_t tail = 0;
  while (tail < oldBody.size() - head && tail < newBody.size() - head &&
         oldBody[oldBody.size() - 1 - tail] == newBody[newBody.size() - 1 - tail]) {
    ++tail;
  }
  std::string diff = oldHeader + "\r\nD1\r\nA1\r\n" + newHeader + "\r\n";
  if (head > 0) diff += "C" + std::to_string(head) + "\r\n";
  const std::size_t deleted = oldBody.size() - head - tail, added = newBody.size() - head - tail;
  if (deleted > 0) diff += "D" + std::to_string(deleted) + "\r\n";
  if (added > 0) {
    diff += "A" + std::to_string(added) + "\r\n";
    for (std::size_t i = head; i < head + added; ++i) diff += newBody[i] + "\r\n";
  }
  if (tail > 0) diff += "C" + std::to_string(tail) + "\r\n";
  return diff + "\x1a";
}

// A zip archive at `path` holding one file `member` with `content`.
inline void WriteZip(const std::string& path, const std::string& member, const std::string& content) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_filename(a, path.c_str());
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, member.c_str());
  archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_write_header(a, entry);
  archive_write_data(a, content.data(), content.size());
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
}

// Three weeks across the new year: Friday December 18 and 25, 2026, and
// Friday January 1, 2027. A node joins each week; one leaves in January.
struct ThreeWeeks {
  Body week352{"Zone,2,Europe,Here,Z_C,49-1,9600",  "Host,240,Net_240,Bonn,H,49-228-1,9600",
               ",1,One,Bonn,S_One,49-228-2,9600",   ",2,Two,Bonn,S_Two,49-228-3,9600",
               "Host,241,Net_241,Koeln,H,49-221-1,9600", ",1,Eins,Koeln,S_Eins,49-221-2,9600"};
  Body week359 = [this] {
    Body b = week352;
    b.insert(b.begin() + 4, ",3,Three,Bonn,S_Three,49-228-4,9600");
    return b;
  }();
  Body week001 = [this] {
    Body b = week359;
    b.erase(b.begin() + 2);                      // 2:240/1 leaves
    b.push_back(",7,Sieben,Koeln,S_Sieben,49-221-7,9600");  // 2:241/7 joins, listed only in January
    return b;
  }();
  fidonet::CalendarDate d352{2026, 12, 18}, d359{2026, 12, 25}, d001{2027, 1, 1};
  std::string list352 = WeeklyList(d352, week352), list359 = WeeklyList(d359, week359),
              list001 = WeeklyList(d001, week001);
  std::string diff359 = MakeDiff(HeaderFor(d352, Joined(week352)), HeaderFor(d359, Joined(week359)), week352, week359);
  std::string diff001 = MakeDiff(HeaderFor(d359, Joined(week359)), HeaderFor(d001, Joined(week001)), week359, week001);
};

}  // namespace listgate::testing

#endif  // LISTGATE_TESTS_UPDATE_WEEKLY_LISTS_H
