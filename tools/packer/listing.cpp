#include "tools/packer/listing.h"

#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "payload/container_format.h"
#include "tools/packer/codepage.h"
#include "tools/packer/pack_error.h"

namespace {

struct Row {
  std::string folder;
  std::string name;
  uint64_t size;
  uint64_t offset;
};

std::string Text(const char (&field)[kPayloadTextBytes]) {
  return std::string(field, strnlen(field, kPayloadTextBytes));
}

// Widths count characters, and the texts are UTF-8 by now.
size_t Shown(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Padded(const std::string& text, size_t width) {
  return text + std::string(width > Shown(text) ? width - Shown(text) : 0, ' ');
}

std::string Number(uint64_t n) {
  char text[32];
  std::snprintf(text, sizeof text, "%10" PRIu64, n);
  return text;
}

}  // namespace

std::string ListContainer(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) throw PackError{path, std::string("cannot be read: ") + std::strerror(errno)};
  struct stat st;
  fstat(fileno(in), &st);
  uint64_t length = uint64_t(st.st_size);
  auto fail = [&](const std::string& reason) {
    std::fclose(in);
    throw PackError{path, "not a payload container: " + reason};
  };

  unsigned char countBytes[kPayloadCountBytes];
  if (std::fread(countBytes, 1, sizeof countBytes, in) != sizeof countBytes)
    fail("shorter than its 4-byte count");
  uint32_t count = PayloadCount(countBytes);
  uint64_t offset = PayloadDataOffset(0) + uint64_t(count) * kPayloadEntryBytes;
  if (offset > length)
    fail("its count of " + std::to_string(count) + " entries needs more bytes than it has");

  std::vector<Row> rows;
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    if (std::fread(&entry, 1, sizeof entry, in) != sizeof entry) fail("cannot read its directory");
    if (!memchr(entry.sourcePath, 0, kPayloadTextBytes) || !memchr(entry.relativeDir, 0, kPayloadTextBytes))
      fail("entry " + std::to_string(i + 1) + " has a text without terminator");
    rows.push_back({Cp1251ToUtf8(Text(entry.relativeDir)), Cp1251ToUtf8(PayloadFileName(entry)),
                    entry.size, offset});
    offset += entry.size;
  }
  std::fclose(in);
  if (offset != length)
    throw PackError{path, "not a payload container: its entries need " + std::to_string(offset) +
                              " bytes, it has " + std::to_string(length)};
  size_t folderWidth = std::strlen("Folder");
  for (const Row& row : rows) folderWidth = std::max(folderWidth, Shown(row.folder));
  const std::string rule(10, '-');
  std::string out = Padded("      Size      Offset  Folder", 24 + folderWidth) + "  Name\n";
  out += rule + "  " + rule + "  " + std::string(folderWidth, '-') + "  " + std::string(4, '-') + "\n";
  uint64_t total = 0;
  for (const Row& row : rows) {
    out += Number(row.size) + "  " + Number(row.offset) + "  " + Padded(row.folder, folderWidth) +
           "  " + row.name + "\n";
    total += row.size;
  }
  out += rule + "\n";
  out += Number(total) + "  " + std::to_string(count) + (count == 1 ? " file" : " files") + "\n";
  return out;
}
