/*
 * Walks a container's entries for their longest tail and total size, and turns a tail into the
 * longest folder text allowed. The walks go by the stored count, so the container must already
 * have passed its check.
 */
#include "payload/payload_limits.h"

#include <cstring>

size_t PayloadEntryTail(const char* relativeDir, const char* fileName) {
  return std::strlen(relativeDir) + std::strlen(fileName) + kKeptSuffixChars;
}

size_t PayloadLongestTail(const void* container) {
  uint32_t count = PayloadCount(container);
  size_t longest = 0;
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    size_t tail = PayloadEntryTail(entry.relativeDir, PayloadFileName(entry));
    if (tail > longest) longest = tail;
  }
  return longest;
}

uint64_t PayloadTotalBytes(const void* container) {
  uint32_t count = PayloadCount(container);
  // 64 bits, so that sizes adding up past 4 GB do not wrap.
  uint64_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    total += entry.size;
  }
  return total;
}

size_t InstallFolderRoom(size_t longestTail, bool registry) {
  // "\workpath" and "\Vantorel.exe", the longer, are joined to the install
  // folder too.
  const size_t programTail = 1 + std::strlen(kProgramFileName);
  // For a longest tail of 5 the program's 13 characters count: 259 - 13 = 246, which registry then
  // lowers to 239.
  size_t limit = MaxTargetForTail(longestTail > programTail ? longestTail : programTail);
  if (registry && limit > kMaxInstallDirForRegistry) limit = kMaxInstallDirForRegistry;
  return limit;
}

size_t WorkFolderRoom(size_t longestTail) { return MaxTargetForTail(longestTail); }
