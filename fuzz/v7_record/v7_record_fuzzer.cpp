// Fuzz target for the reader of NODEX.dat records and NODEX.dtp entries
// behind `listgate lookup`. An input is a flag byte (bit 0: the system is a
// point) and the bytes of a DAT record, then, after the first "\n--\n", the
// bytes of a DTP file: its 5-byte header, then an entry where the header
// says. Whatever the bytes, the reader stays inside them (the sanitizers
// watch) and what it gives back is bounded by what a record can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "nodelist/v7_record_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool isPoint = (data[0] & 1) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = input.find("\n--\n");
  const std::string_view datBytes = input.substr(0, split);
  const std::string_view dtpBytes = split == std::string_view::npos ? std::string_view() : input.substr(split + 4);
  const auto bytes = [](std::string_view text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };

  std::string reason;
  if (const auto record = listgate::nodelist::DecodeDatRecord(bytes(datBytes), reason)) {
    // Every text is one of the record's counted fields: at most 255 bytes.
    for (const std::string* text : {&record->phone, &record->name, &record->sysop, &record->city}) {
      if (text->size() > 255) std::abort();
    }
  } else if (reason.empty()) {
    std::abort();
  }
  if (const auto fixed = listgate::nodelist::DtpFixedBytes(bytes(dtpBytes), isPoint)) {
    if (*fixed <= dtpBytes.size()) {
      if (const auto line = listgate::nodelist::DecodeDtpLine(bytes(dtpBytes.substr(*fixed)), reason)) {
        if (line->size() > 0xFFFF) std::abort();
      }
    }
  }
  return 0;
}
