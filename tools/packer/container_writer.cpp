#include "tools/packer/container_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "payload/container_format.h"
#include "tools/packer/pack_error.h"

namespace {

// A resource's length is a 32-bit field, and a 32-bit process could not map
// more than this anyway.
const uint64_t kMaxPayloadBytes = 0x7FFFFFFF;

void PutText(char (&field)[kPayloadTextBytes], const std::string& text) {
  // The caller's limits keep every text under the field's size; the entry
  // was zeroed, so every byte after the terminator is zero.
  std::memcpy(field, text.data(), text.size());
}

void CopyData(const PackedFile& file, PendingFile* out) {
  FILE* in = std::fopen(file.hostPath.c_str(), "rb");
  if (!in) throw PackError{file.hostPath, std::string("cannot be read: ") + std::strerror(errno)};
  std::vector<char> buffer(1 << 16);
  uint64_t copied = 0;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0 && copied + got <= file.size) {
    out->Write(buffer.data(), got);
    copied += got;
  }
  bool readError = std::ferror(in) != 0;
  int error = errno;
  std::fclose(in);
  if (readError) throw PackError{file.hostPath, std::string("cannot be read: ") + std::strerror(error)};
  // The directory already holds the size seen by the scan.
  if (got > 0 || copied != file.size)
    throw PackError{file.hostPath, "changed while it was being packed"};
}

}  // namespace

uint64_t ContainerBytes(const PackedRoot& root) {
  uint64_t total = PayloadDataOffset(uint32_t(root.files.size()));
  for (const PackedFile& file : root.files) total += file.size;
  return total;
}

void CheckPayloadSize(const PackedRoot& app, const PackedRoot& work) {
  uint64_t total = ContainerBytes(app) + ContainerBytes(work);
  if (total > kMaxPayloadBytes)
    throw PackError{app.hostRoot + " and " + work.hostRoot,
                    "make a payload of " + std::to_string(total) +
                        " bytes; a 32-bit installer carries at most " +
                        std::to_string(kMaxPayloadBytes)};
}

void WriteContainer(const PackedRoot& root, PendingFile* out) {
  uint32_t count = uint32_t(root.files.size());
  unsigned char countBytes[kPayloadCountBytes] = {
      (unsigned char)(count), (unsigned char)(count >> 8), (unsigned char)(count >> 16),
      (unsigned char)(count >> 24)};
  out->Write(countBytes, sizeof countBytes);
  for (const PackedFile& file : root.files) {
    PayloadEntry entry;
    std::memset(&entry, 0, sizeof entry);
    PutText(entry.sourcePath, file.sourcePath);
    PutText(entry.relativeDir, file.relativeDir);
    entry.size = file.size;  // little-endian, like the installer
    out->Write(&entry, sizeof entry);
  }
  for (const PackedFile& file : root.files) CopyData(file, out);
}
