#include "compiler/compile_job.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <span>

#include "compiler/background_job.h"
#include "compiler/v7_data_writer.h"
#include "fidonet/address.h"
#include "files/atomic_file.h"
#include "nodelist/index_writer.h"

namespace listgate::compiler {
namespace {

std::uint64_t KeyOf(const NodeAddress& a) {
  return (std::uint64_t{a.zone} << 48) | (std::uint64_t{a.net} << 32) | (std::uint64_t{a.node} << 16) | a.point;
}

std::string Where(const std::vector<std::string>& inputs, const ListedSystem& s) {
  return inputs[s.source] + ":" + std::to_string(s.line);
}

// Sorts by merging the ascending runs already there: a nodelist is mostly in
// order already and its pointlist is another run, which a quicksort does not see.
template <class Less>
void SortRuns(BigVector<const ListedSystem*>& items, Less less) {
  std::vector<std::size_t> bounds{0};  // run starts, then the end
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (less(items[i], items[i - 1])) bounds.push_back(i);
  }
  bounds.push_back(items.size());
  if (bounds.size() <= 2) return;
  BigVector<const ListedSystem*> buffer(items.size());
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged{0};
    for (std::size_t r = 0; r + 1 < bounds.size(); r += 2) {
      const std::size_t begin = bounds[r], middle = bounds[r + 1];
      const std::size_t end = r + 2 < bounds.size() ? bounds[r + 2] : middle;
      std::merge(items.begin() + static_cast<std::ptrdiff_t>(begin), items.begin() + static_cast<std::ptrdiff_t>(middle),
                 items.begin() + static_cast<std::ptrdiff_t>(middle), items.begin() + static_cast<std::ptrdiff_t>(end),
                 buffer.begin() + static_cast<std::ptrdiff_t>(begin), less);
      merged.push_back(end);
    }
    items.swap(buffer);
    bounds.swap(merged);
  }
}

// Sorted by address, each address once (the first or the last in input
// order). The systems lie in one array in input order, so their addresses
// order equal keys by input order without a slot array beside them.
BigVector<const ListedSystem*> SortUnique(const BigVector<ListedSystem>& systems, const CompileOptions& options,
                                          const std::vector<std::string>& inputs, CompileReport& report,
                                          const WarningSink& warn) {
  BigVector<const ListedSystem*> order(systems.size());
  for (std::size_t i = 0; i < systems.size(); ++i) order[i] = &systems[i];
  const auto before = [](const ListedSystem* a, const ListedSystem* b) {
    const std::uint64_t keyA = KeyOf(a->address), keyB = KeyOf(b->address);
    return keyA != keyB ? keyA < keyB : a < b;
  };
  SortRuns(order, before);
  std::size_t out = 0;
  for (std::size_t i = 0; i < order.size();) {
    const std::uint64_t key = KeyOf(order[i]->address);
    std::size_t end = i + 1;
    while (end < order.size() && KeyOf(order[end]->address) == key) ++end;
    const ListedSystem* kept = order[options.lastDuplicateWins ? end - 1 : i];
    for (std::size_t k = i; k < end; ++k) {
      const ListedSystem& other = *order[k];
      if (&other == kept) continue;
      ++report.duplicates;
      warn(Where(inputs, other) + ": " + fidonet::AddressText(other.address) + " is listed again (kept: " + Where(inputs, *kept) +
           ")");
    }
    order[out++] = kept;
    i = end;
  }
  order.resize(out);
  return order;
}

// Points whose boss is not listed: one warning per boss; left out unless kept.
void HandleOrphanPoints(BigVector<const ListedSystem*>& sorted, const CompileOptions& options,
                        const std::vector<std::string>& inputs, CompileReport& report, const WarningSink& warn) {
  std::size_t out = 0;
  std::uint64_t lastNode = ~std::uint64_t{0};
  for (std::size_t i = 0; i < sorted.size();) {
    const ListedSystem& s = *sorted[i];
    if (s.address.point == 0 || (KeyOf(s.address) & ~std::uint64_t{0xFFFF}) == lastNode) {
      if (s.address.point == 0) lastNode = KeyOf(s.address);
      sorted[out++] = sorted[i++];
      continue;
    }
    const std::uint64_t boss = KeyOf(s.address) & ~std::uint64_t{0xFFFF};
    std::size_t end = i;
    while (end < sorted.size() && (KeyOf(sorted[end]->address) & ~std::uint64_t{0xFFFF}) == boss) ++end;
    report.orphanPoints += end - i;
    NodeAddress bossAddress = s.address;
    bossAddress.point = 0;
    warn(Where(inputs, s) + ": boss " + fidonet::AddressText(bossAddress) + " is not listed: its " + std::to_string(end - i) +
         (end - i == 1 ? " point is " : " points are ") + (options.keepOrphanPoints ? "listed anyway" : "left out"));
    if (options.keepOrphanPoints) {
      while (i < end) sorted[out++] = sorted[i++];
    }
    i = end;
  }
  sorted.resize(out);
}

// One file of the set: written aside (files/atomic_file.h) and renamed into
// place only when all of the set has been written and synced; removed again
// if it never is. Every failure is a CompileError naming the file.
class SetFile {
 public:
  SetFile(files::FileSystem& files, const std::string& folder, const char* name)
      : file_(files), finalPath_(files::InFolder(folder, name)) {
    Check(file_.Create(folder, name, 0644), "cannot create");
  }
  void Write(std::span<const std::uint8_t> bytes) { Check(file_.Write(bytes), "cannot write"); }
  // Every byte on the disk: a full disk may show itself only here.
  void Finish() { Check(file_.Finish(), "cannot write"); }
  void Rename() { Check(file_.RenameTo(finalPath_), "cannot rename into place"); }
  // After Finish: the modification time, whole seconds since 1970 (UTC).
  void Date(long long seconds) { Check(files::SetModifiedTime(file_.temporaryPath(), seconds), "cannot set its date"); }

 private:
  void Check(int error, const char* what) const {
    if (error != 0) throw CompileError(finalPath_ + ": " + what + ": " + files::ErrorText(error));
  }

  files::AtomicFile file_;
  std::string finalPath_;
};

}  // namespace

CompileReport CompileNodelists(const CompileOptions& options, const WarningSink& warn) {
  files::SystemFileSystem files;
  return CompileNodelists(options, warn, files);
}

CompileReport CompileNodelists(const CompileOptions& options, const WarningSink& warn, files::FileSystem& files) {
  CompileReport report;
  std::vector<FileBytes> contents;  // the texts the systems' views point into
  const auto readAll = [&](const std::vector<std::string>& names, std::string_view folderFamily) {
    ListChoice choice = ChooseLists(names, folderFamily);
    for (ListInput& list : choice.chosen) {
      if (list.header.issued && (!report.listDate || *list.header.issued > *report.listDate)) {
        report.listDate = list.header.issued;
      }
      report.inputs.push_back(list.path);
      report.read.push_back(InputSummary{list.path, list.header.issued, CrcResult::kNoCrc});
      contents.push_back(ReadWholeFile(list.path));
    }
    for (PassedOver& passed : choice.passedOver) report.passedOver.push_back(std::move(passed));
    return choice.chosen.size();
  };
  const std::size_t nodelistCount = readAll(options.nodelists, "NODELIST");
  readAll(options.pointlists, "");

  ReadOptions readOptions;
  readOptions.defaultZone = options.defaultZone;
  readOptions.listDown = options.listDown;
  std::size_t total = 0;
  for (const FileBytes& content : contents) total += content.view().size();
  BigVector<ListedSystem> systems;
  systems.reserve(total / 72 + 16);  // lines are rarely shorter
  for (std::uint32_t i = 0; i < contents.size(); ++i) {
    const ListKind kind = i < nodelistCount ? ListKind::kNodelist : ListKind::kPointlist;
    const std::size_t before = systems.size();
    const ReadSummary summary = ReadList(report.inputs[i], contents[i].view(), kind, readOptions, i, systems, warn);
    if (kind == ListKind::kPointlist && systems.size() == before && summary.lines > 0) {
      warn(report.inputs[i] + ": no points found (pointlists are read in Boss and Point form; a fake-net list is not)");
    }
    report.skippedLines += summary.skippedLines;
    report.skippedBelowDamaged += summary.skippedBelowDamaged;
    report.downLeftOut += summary.downLeftOut;
    if (summary.crc == CrcResult::kMismatch) ++report.crcMismatches;
    report.read[i].crc = summary.crc;
  }

  if (options.strict && report.skippedLines > 0) {
    throw CompileError(std::to_string(report.skippedLines) + (report.skippedLines == 1 ? " line" : " lines") +
                       " skipped (--strict): no index written (" + options.outputDir + " untouched)");
  }

  BigVector<const ListedSystem*> sorted = SortUnique(systems, options, report.inputs, report, warn);
  HandleOrphanPoints(sorted, options, report.inputs, report, warn);
  if (sorted.empty()) throw CompileError("no system is listed: no index written (" + options.outputDir + " untouched)");
  const V7DataSizes sizes = MeasureV7Data(sorted);
  if (sizes.dat > 0x7FFFFFFFu || sizes.dtp > 0x7FFFFFFFu) {
    throw CompileError("the lists are too large for the V7 format (offsets are 32-bit): no index written");
  }

  const std::string folder = options.outputDir.empty() ? std::string(".") : options.outputDir;
  SetFile dat(files, folder, "NODEX.dat");
  SetFile dtp(files, folder, "NODEX.dtp");
  SetFile ndx(files, folder, "NODEX.ndx");
  const BigVector<std::uint32_t> datOffsets = WriteV7Data(
      sorted, [&](std::span<const std::uint8_t> bytes) { dat.Write(bytes); },
      [&](std::span<const std::uint8_t> bytes) { dtp.Write(bytes); });

  // The data files go to the disk while the index is built. A thread that
  // cannot start only costs that overlap: they are then synced here, before
  // the index is built.
  std::exception_ptr syncFailure;
  BackgroundJob syncData([&] {
    try {
      dat.Finish();
      dtp.Finish();
    } catch (...) {
      syncFailure = std::current_exception();
    }
  });

  BigVector<nodelist::IndexRecord> records(sorted.size());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    records[i].address = sorted[i]->address;
    records[i].pointKey = sorted[i]->address.point != 0;
    records[i].value = static_cast<std::int32_t>(datOffsets[i]);
    if (records[i].pointKey) {
      ++report.points;
    } else {
      ++report.nodes;
    }
  }
  const std::vector<std::uint8_t> index = nodelist::BuildIndexFile(records);
  ndx.Write(index);
  ndx.Finish();
  syncData.Wait();
  if (syncFailure) std::rethrow_exception(syncFailure);
  // Dated as the newest list: the module's MaxAge reads the index file's
  // modification time, and an index made today from an old list is as old as the list.
  if (report.listDate) {
    const long long seconds = fidonet::DaysSinceEpoch(*report.listDate) * 86400;
    dat.Date(seconds);
    dtp.Date(seconds);
    ndx.Date(seconds);
  }
  // The index goes last: screening reads only it, and until it is replaced
  // it is read with the old data files or, for a moment, the new ones.
  dat.Rename();
  dtp.Rename();
  ndx.Rename();
  // The new names, too, must survive a power cut.
  if (const int error = files.SyncDirectory(folder); error != 0) {
    throw CompileError(folder + ": cannot sync the folder: " + files::ErrorText(error));
  }
  report.datBytes = sizes.dat;
  report.dtpBytes = sizes.dtp;
  report.ndxBytes = index.size();
  return report;
}

}  // namespace listgate::compiler
