/*
 * Loads a container file whole, has the shared check accept it, and turns its directory into a
 * text table with a closing total. Entry texts become UTF-8 as the rows are collected, and only
 * then is the folder column measured, because its width depends on every row. A file that cannot
 * be read or is refused by the check ends in a PackError instead of a partial table.
 */
#include "tools/packer/listing.h"

#include <cerrno>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "payload/container_check.h"
#include "payload/container_format.h"
#include "tools/packer/codepage.h"
#include "tools/packer/pack_error.h"

namespace {

// One table line, with its texts already in UTF-8 and its offset counted from the start of the
// container.
struct Row {
  std::string folder;
  std::string name;
  uint64_t size;
  uint64_t offset;
};

std::string Text(const char (&field)[kPayloadTextBytes]) {
  // strnlen keeps the read inside the field even if no terminator is there.
  return std::string(field, strnlen(field, kPayloadTextBytes));
}

// Widths count characters, and the texts are UTF-8 by now.
size_t Shown(const std::string& text) {
  size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so the two bytes of "Д" count
  // as one.
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

std::string Padded(const std::string& text, size_t width) {
  // The comparison comes first because the unsigned difference would wrap for a text wider than
  // the column.
  return text + std::string(width > Shown(text) ? width - Shown(text) : 0, ' ');
}

std::string Number(uint64_t n) {
  char text[32];
  // Ten places match the dashes of the rule; a longer number is printed in full and shifts its
  // line.
  std::snprintf(text, sizeof text, "%10" PRIu64, n);
  return text;
}

// Why the shared check refused a container, as the listing says it.
std::string FaultText(ContainerFault fault, uint32_t entry, const std::vector<unsigned char>& bytes) {
  // The check counts entries from 0, the message from 1.
  const std::string which = "entry " + std::to_string(entry + 1);
  switch (fault) {
    case kContainerIntact:
      break;
    case kContainerShorterThanCount:
      return "shorter than its 4-byte count";
    case kContainerCountTooLarge:
      return "its count of " + std::to_string(PayloadCount(bytes.data())) +
             " entries needs more bytes than it has";
    case kContainerTextUnterminated:
      return which + " has a text without terminator";
    case kContainerBadFolder:
      return which + " has a folder that is not a plain relative folder";
    case kContainerBadName:
      return which + " has a file name that is not a plain name";
    case kContainerSizesMismatch: {
      uint32_t count = PayloadCount(bytes.data());
      uint64_t needed = PayloadDataOffset(count);
      for (uint32_t i = 0; i < count; ++i) {
        PayloadEntry e;
        PayloadReadEntry(bytes.data(), i, &e);
        // The sum stops at UINT64_MAX instead of wrapping, since sizes in a refused file can be
        // anything: with 5 left to the limit, a size of 10 gives the limit itself.
        needed = e.size > UINT64_MAX - needed ? UINT64_MAX : needed + e.size;
      }
      return "its entries need " + std::to_string(needed) + " bytes, it has " + std::to_string(bytes.size());
    }
  }
  return "";
}

}  // namespace

std::string ListContainer(const std::string& path) {
  FILE* in = std::fopen(path.c_str(), "rb");
  if (!in) throw PackError{path, std::string("cannot be read: ") + std::strerror(errno)};
  std::vector<unsigned char> bytes;
  unsigned char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  bool readError = std::ferror(in) != 0;
  // Saved before fclose, which may change errno.
  int error = errno;
  std::fclose(in);
  if (readError) throw PackError{path, std::string("cannot be read: ") + std::strerror(error)};

  // The listing trusts a container no more than the installer does.
  uint32_t faulty = 0;
  ContainerFault fault = CheckContainer(bytes.data(), bytes.size(), &faulty);
  if (fault != kContainerIntact) throw PackError{path, "not a payload container: " + FaultText(fault, faulty, bytes)};

  uint32_t count = PayloadCount(bytes.data());
  // Data lies in directory order without gaps, so offsets are a running sum: sizes 5 and 7 from
  // offset D put the third file at D + 12.
  uint64_t offset = PayloadDataOffset(count);
  std::vector<Row> rows;
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(bytes.data(), i, &entry);
    rows.push_back({Cp1251ToUtf8(Text(entry.relativeDir)), Cp1251ToUtf8(PayloadFileName(entry)),
                    entry.size, offset});
    offset += entry.size;
  }
  size_t folderWidth = std::strlen("Folder");
  for (const Row& row : rows) folderWidth = std::max(folderWidth, Shown(row.folder));
  const std::string rule(10, '-');
  // 24 is what stands before the folder column: two numbers of 10 and two gaps of 2.
  std::string out = Padded("      Size      Offset  Folder", 24 + folderWidth) + "  Name\n";
  out += rule + "  " + rule + "  " + std::string(folderWidth, '-') + "  " + std::string(4, '-') + "\n";
  uint64_t total = 0;
  for (const Row& row : rows) {
    out += Number(row.size) + "  " + Number(row.offset) + "  " + Padded(row.folder, folderWidth) +
           "  " + row.name + "\n";
    // Sums file data only, so the total is less than the container's length by its count and
    // directory.
    total += row.size;
  }
  out += rule + "\n";
  out += Number(total) + "  " + std::to_string(count) + (count == 1 ? " file" : " files") + "\n";
  return out;
}
