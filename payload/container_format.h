// The layout of a payload container, shared by the installer (which reads
// containers from its own resources) and the host packing tool (which writes
// them). Plain C++ with fixed-width types, so that it compiles on both sides.
//
//   offset 0               uint32 count
//   offset 4               count PayloadEntry records, 528 bytes each
//   offset 4 + 528*count   the files' bytes, in directory order, no gaps
//
// All integers are little-endian; both sides of this project are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "resources/resource_ids.h"

const uint32_t kPayloadTextBytes = 260;  // a text field holds 259 characters
const uint32_t kPayloadCountBytes = 4;

#pragma pack(push, 1)
struct PayloadEntry {
  char sourcePath[kPayloadTextBytes];   // absolute path on the packing machine
  char relativeDir[kPayloadTextBytes];  // "\" or "\dir\" or "\dir\sub\"
  uint64_t size;                        // length of the file's data
};
#pragma pack(pop)

static_assert(sizeof(PayloadEntry) == 528, "PayloadEntry is 528 bytes");
static_assert(offsetof(PayloadEntry, sourcePath) == 0, "sourcePath at 0");
static_assert(offsetof(PayloadEntry, relativeDir) == 260, "relativeDir at 260");
static_assert(offsetof(PayloadEntry, size) == 520, "size at 520");

const uint32_t kPayloadEntryBytes = sizeof(PayloadEntry);

// A little-endian 32-bit number at any address (the format aligns nothing).
inline uint32_t PayloadRead32(const void* at) {
  const unsigned char* p = static_cast<const unsigned char*>(at);
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline uint32_t PayloadCount(const void* container) { return PayloadRead32(container); }

// The directory starts right after the count; it is not aligned, so entries
// are read by copying.
inline void PayloadReadEntry(const void* container, uint32_t index, PayloadEntry* entry) {
  std::memcpy(entry, static_cast<const unsigned char*>(container) + kPayloadCountBytes +
                         size_t(index) * kPayloadEntryBytes,
              kPayloadEntryBytes);
}

inline size_t PayloadDataOffset(uint32_t count) {
  return kPayloadCountBytes + size_t(count) * kPayloadEntryBytes;
}

// The file name is the text after the last backslash of sourcePath, as
// PathStripPathA leaves it.
inline const char* PayloadFileName(const PayloadEntry& entry) {
  const char* name = entry.sourcePath;
  for (const char* p = entry.sourcePath; *p && p < entry.sourcePath + kPayloadTextBytes; ++p)
    if (*p == '\\') name = p + 1;
  return name;
}

// The sums resource, beside the two containers, which keep their layout:
// the CRC-32 (payload/crc32.h) of the program's container and then of the
// work data's, two little-endian 32-bit numbers, 8 bytes in all.
const int kPayloadProgramResource = IDR_PAYLOAD_PROGRAM;
const int kPayloadWorkResource = IDR_PAYLOAD_WORK;
const int kPayloadSumsResource = IDR_PAYLOAD_SUMS;
const uint32_t kPayloadSumsBytes = 8;
