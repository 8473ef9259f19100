// Path-length rules that the packer checks when a payload is made and the
// installer checks before it writes one. Every path the installer builds
// lives in a 260-byte buffer, so it holds at most 259 characters; a path that
// would not fit must be refused, never written cut.
#pragma once

#include <cstddef>
#include <cstdint>

#include "payload/container_format.h"

// Windows takes a slash for a backslash in every path the installer is given.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The path begins with a drive's root: a letter, a colon, a separator.
inline bool StartsWithDriveRoot(const char* path) {
  return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
         IsPathSeparator(path[2]);
}

// The path buffer: MAX_PATH bytes, the zero included.
const size_t kPathTextBytes = 260;
const size_t kMaxPathChars = kPathTextBytes - 1;

// A text field of a directory entry is joined into a path buffer whole.
static_assert(kPayloadTextBytes == kPathTextBytes, "entry texts and path buffers agree");

// Places in the record of written files of one installation run; the packer
// refuses a payload with more files.
const uint32_t kMaxRecordedFiles = 1000;
// The progress bar of files takes a 16-bit upper bound.
const uint32_t kMaxProgressFiles = 65535;

// The shortest folder anything can be installed into: a drive root, which
// the folder normalisation turns into "C:".
const size_t kShortestTargetChars = 2;

// A file that a run overwrites is first renamed beside itself, to its name
// followed by this suffix and, when that name is taken, one digit; so its
// path needs that much room beyond the file's own.
const char kKeptSuffix[] = ".vantorel-old";
const size_t kKeptSuffixChars = sizeof(kKeptSuffix) - 1 + 1;

// A work file that the user changed is kept beside the payload's version
// that Repair writes, under its name followed by this suffix and, when that
// name is taken, a number from 2 to 99. It must fit the room kept for the
// kept-file suffix.
const char kUserCopySuffix[] = ".user-copy";
const int kUserCopyNames = 99;
static_assert(sizeof(kUserCopySuffix) - 1 + 2 <= kKeptSuffixChars, "a user's copy fits the kept file's room");

// Characters that an entry adds to its target folder: relativeDir without
// its trailing backslash, one backslash, the file name, and the room for
// the kept file's suffix. relativeDir keeps its leading backslash, so this
// is strlen(relativeDir) + strlen(name) + kKeptSuffixChars.
size_t PayloadEntryTail(const char* relativeDir, const char* fileName);

// The length a folder text keeps once the folder normalisation has cut its
// trailing separators (slashes or backslashes).
size_t FolderTextLength(const char* folder);

// The longest tail among the entries of a container that CheckContainer
// found intact (0 for an empty container).
size_t PayloadLongestTail(const void* container);

// The bytes a container's files take together, as they are written.
uint64_t PayloadTotalBytes(const void* container);

// The longest target folder that still leaves room for a tail of this length.
inline size_t MaxTargetForTail(size_t tail) {
  return tail >= kMaxPathChars ? 0 : kMaxPathChars - tail;
}

// The install folder also ends up in the registry's open command,
//   "<dir>\Vantorel.exe" "%1"
// the longest text built from it, so it may have at most 239 characters.
const size_t kMaxInstallDirForRegistry = kMaxPathChars - 20;
