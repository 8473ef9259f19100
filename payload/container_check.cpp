#include "payload/container_check.h"

#include <cstring>

#include "payload/container_format.h"
#include "payload/name_rules.h"

namespace {

// One plain component that Windows stores as it is (payload/name_rules.h):
// not empty, no separator, colon, wildcard or control character, no
// trailing dot or space (which Windows drops, so "..", "." and ". " are all
// refused), no device name such as NUL or COM1.
bool PlainPathName(const char* name, uint32_t length) {
  char character;
  return length > 0 && WindowsNameFault(name, length, &character) == kNameFits;
}

bool Terminated(const char (&field)[kPayloadTextBytes]) {
  return std::memchr(field, 0, kPayloadTextBytes) != nullptr;
}

// "\" or "\name\" or "\name\name\", each name plain. A doubled backslash
// (an empty name) is refused too, so "\\server\" cannot start a network
// path.
bool PlainFolder(const char* dir) {
  uint32_t length = uint32_t(std::strlen(dir));
  if (length == 0 || dir[0] != '\\' || dir[length - 1] != '\\') return false;
  uint32_t start = 1;
  for (uint32_t i = 1; i < length; ++i) {
    if (dir[i] != '\\') continue;
    if (!PlainPathName(dir + start, i - start)) return false;
    start = i + 1;
  }
  return true;
}

}  // namespace

ContainerFault CheckContainer(const void* container, uint64_t length, uint32_t* entry) {
  uint32_t index = 0;
  if (!entry) entry = &index;
  *entry = 0;
  if (length < kPayloadCountBytes) return kContainerShorterThanCount;
  uint32_t count = PayloadCount(container);
  // Compared by division, so that no product can overflow.
  if (count > (length - kPayloadCountBytes) / kPayloadEntryBytes) return kContainerCountTooLarge;
  uint64_t remaining = length - PayloadDataOffset(count);
  for (uint32_t i = 0; i < count; ++i) {
    *entry = i;
    PayloadEntry e;
    PayloadReadEntry(container, i, &e);
    if (!Terminated(e.sourcePath) || !Terminated(e.relativeDir)) return kContainerTextUnterminated;
    if (!PlainFolder(e.relativeDir)) return kContainerBadFolder;
    const char* name = PayloadFileName(e);
    if (!PlainPathName(name, uint32_t(std::strlen(name)))) return kContainerBadName;
    if (e.size > remaining) return kContainerSizesMismatch;
    remaining -= e.size;
  }
  if (remaining != 0) {
    *entry = count;
    return kContainerSizesMismatch;
  }
  return kContainerIntact;
}
