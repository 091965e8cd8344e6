// Writes the seed corpus of the archive reader's fuzz target into a folder:
// one small nodediff packed in each format and filter the weekly lists come
// in, or that libarchive writes (zip stored and deflated, 7z, tar with and
// without compression, cpio, a compressed single file). Run by hand when the
// seeds need renewing:
//   archive_member_fuzz_seeds fuzz/corpus/archive_member
#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string kDiff =
    ";A Nodelist for Friday, January 9, 2026 -- Day number 009 : 12345\r\n"
    "D2\r\nA2\r\n;A Nodelist for Friday, January 16, 2026 -- Day number 016 : 23456\r\n"
    ",1,Some_BBS,Somewhere,Some_Sysop,-Unpublished-,300,CM,IBN\r\nC1\r\n\x1a";

// Packs kDiff as NODEDIFF.016 with the writer `setUp` prepares.
std::string Pack(const std::function<void(archive*)>& setUp) {
  std::vector<char> buffer(1 << 20);
  std::size_t used = 0;
  archive* a = archive_write_new();
  setUp(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_pathname(entry, "NODEDIFF.016");
  archive_entry_set_size(entry, static_cast<la_int64_t>(kDiff.size()));
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_perm(entry, 0644);
  archive_write_header(a, entry);
  archive_write_data(a, kDiff.data(), kDiff.size());
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

void Write(const std::string& folder, const char* name, const std::string& bytes) {
  std::ofstream(folder + "/" + name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  Write(folder, "zip-deflated", Pack([](archive* a) { archive_write_set_format_zip(a); }));
  Write(folder, "zip-stored", Pack([](archive* a) {
          archive_write_set_format_zip(a);
          archive_write_set_format_option(a, "zip", "compression", "store");
        }));
  Write(folder, "7z", Pack([](archive* a) { archive_write_set_format_7zip(a); }));
  Write(folder, "tar", Pack([](archive* a) { archive_write_set_format_ustar(a); }));
  Write(folder, "tar-gzip", Pack([](archive* a) {
          archive_write_set_format_ustar(a);
          archive_write_add_filter_gzip(a);
        }));
  Write(folder, "tar-bzip2", Pack([](archive* a) {
          archive_write_set_format_ustar(a);
          archive_write_add_filter_bzip2(a);
        }));
  Write(folder, "cpio", Pack([](archive* a) { archive_write_set_format_cpio_newc(a); }));
  Write(folder, "raw-xz", Pack([](archive* a) {
          archive_write_set_format_raw(a);
          archive_write_add_filter_xz(a);
        }));
  Write(folder, "raw-gzip", Pack([](archive* a) {
          archive_write_set_format_raw(a);
          archive_write_add_filter_gzip(a);
        }));
  return 0;
}
