// A container is read from the installer's own file, which may have been
// cut short or damaged on its way to the user. No field of it is used
// before it has been checked against the bytes that hold it: a count larger
// than the resource, a text without its terminator, a relativeDir that
// climbs out of the target folder or names a drive, a size past the end.
// The installer, its folder-length check and the packer's listing all
// check through this one function.
#pragma once

#include <cstdint>

enum ContainerFault {
  kContainerIntact,
  kContainerShorterThanCount,  // fewer than the 4 bytes of the count
  kContainerCountTooLarge,     // the directory would not fit the length
  kContainerTextUnterminated,  // sourcePath or relativeDir has no zero
  kContainerBadFolder,         // relativeDir is not "\" or "\name\...\"
  kContainerBadName,           // the file name is not a plain name
  kContainerSizesMismatch,     // the sizes do not add up to the length
};

// length: the bytes that the container was found in (the resource's size).
// *entry, when given, receives the 0-based index of the faulty entry.
ContainerFault CheckContainer(const void* container, uint64_t length, uint32_t* entry = nullptr);
