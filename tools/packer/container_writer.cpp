#include "tools/packer/container_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "payload/container_format.h"
#include "payload/crc32.h"
#include "tools/packer/pack_error.h"

namespace {

// The installer is mapped whole, payload and all, into the 2 GB address
// space of a 32-bit process before any DLL but ntdll is loaded; the system's
// DLLs, the heaps, the thread stacks and the folder browser's shell
// extensions must still find room beside it. Under Wine 8 an image of up to
// 1900 MiB starts and loads the installer's DLLs (1980 MiB does not); on
// Windows the system DLLs sit in the upper part of the 2 GB and the largest
// block left below them is commonly 1.2-1.5 GB, less where other programs
// inject DLLs. 1 GiB stays clear of both.
const uint64_t kMaxPayloadBytes = uint64_t(1) << 30;

void PutText(char (&field)[kPayloadTextBytes], const std::string& text) {
  // The caller's limits keep every text under the field's size; the entry
  // was zeroed, so every byte after the terminator is zero.
  std::memcpy(field, text.data(), text.size());
}

void CopyData(const PackedFile& file, PendingFile* out, uint32_t* crc) {
  FILE* in = std::fopen(file.hostPath.c_str(), "rb");
  if (!in) throw PackError{file.hostPath, std::string("cannot be read: ") + std::strerror(errno)};
  std::vector<char> buffer(1 << 16);
  uint64_t copied = 0;
  size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0 && copied + got <= file.size) {
    out->Write(buffer.data(), got);
    *crc = Crc32(buffer.data(), got, *crc);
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

void CheckPayloadSize(const PackedRoot& app, const PackedRoot& work, Findings* findings) {
  uint64_t total = ContainerBytes(app) + ContainerBytes(work);
  if (total > kMaxPayloadBytes)
    findings->problems.push_back({app.hostRoot + " and " + work.hostRoot,
                                  "make a payload of " + std::to_string(total) +
                                      " bytes; the installer maps it whole into a 32-bit address space, so it "
                                      "carries at most " + std::to_string(kMaxPayloadBytes) + " (1 GiB)"});
}

uint32_t WriteContainer(const PackedRoot& root, PendingFile* out) {
  uint32_t count = uint32_t(root.files.size());
  unsigned char countBytes[kPayloadCountBytes] = {
      (unsigned char)(count), (unsigned char)(count >> 8), (unsigned char)(count >> 16),
      (unsigned char)(count >> 24)};
  out->Write(countBytes, sizeof countBytes);
  // Summed from the very bytes written, so that the checksum cannot
  // describe another reading of a file than the one packed.
  uint32_t crc = Crc32(countBytes, sizeof countBytes);
  for (const PackedFile& file : root.files) {
    PayloadEntry entry;
    std::memset(&entry, 0, sizeof entry);
    PutText(entry.sourcePath, file.sourcePath);
    PutText(entry.relativeDir, file.relativeDir);
    entry.size = file.size;  // little-endian, like the installer
    out->Write(&entry, sizeof entry);
    crc = Crc32(&entry, sizeof entry, crc);
  }
  for (const PackedFile& file : root.files) CopyData(file, out, &crc);
  return crc;
}

void WriteSums(uint32_t programCrc, uint32_t workCrc, PendingFile* out) {
  unsigned char bytes[kPayloadSumsBytes];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = (unsigned char)(programCrc >> (8 * i));
    bytes[4 + i] = (unsigned char)(workCrc >> (8 * i));
  }
  out->Write(bytes, sizeof bytes);
}
