// Path-length rules that the packer checks when a payload is made and the
// installer checks before it writes one. Every path the installer builds
// lives in a 260-byte buffer, so it holds at most 259 characters; a path that
// would not fit must be refused, never written cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "integration/installation_record.h"
#include "payload/container_format.h"

// Windows takes a slash for a backslash in every path the installer is given.
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The path begins with a drive's root: a letter, a colon, a separator.
inline bool StartsWithDriveRoot(const char* path) {
  return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' &&
         IsPathSeparator(path[2]);
}

// "C:" alone: a drive's root once its separator is cut, as the folder
// normalisation leaves it (and as earlier versions recorded it).
inline bool IsBareDrive(const char* path) {
  return ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) && path[1] == ':' && !path[2];
}

// The root of a full path: "C:\" (3), or a network share "\\server\share\"
// (its separator counted when there is one, so "\\server\share" alone is
// its own length); 0 for any other text.
inline size_t VolumeRootLength(const char* path) {
  if (StartsWithDriveRoot(path)) return 3;
  if (!IsPathSeparator(path[0]) || !IsPathSeparator(path[1])) return 0;
  size_t at = 2;
  for (int part = 0; part < 2; ++part) {
    size_t begin = at;
    while (path[at] && !IsPathSeparator(path[at])) ++at;
    if (at == begin) return 0;
    if (part == 1) return path[at] ? at + 1 : at;
    if (!path[at]) return 0;
    ++at;
  }
  return 0;
}

// The length a folder text keeps once the folder normalisation has cut its
// trailing separators (slashes or backslashes).
inline size_t FolderTextLength(const char* folder) {
  size_t n = std::strlen(folder);
  while (n > 0 && IsPathSeparator(folder[n - 1])) --n;
  return n;
}

// A volume's root and nothing below it: "C:", "C:\", "\\server\share",
// "\\server\share\" (any trailing separators, either kind). No payload is
// written there and no work folder removed from there; the folder creation
// asks one with its separator.
inline bool IsVolumeRoot(const char* path) {
  size_t root = VolumeRootLength(path);
  return IsBareDrive(path) || (root > 0 && root >= FolderTextLength(path));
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
// the longest text built from it (OpenCommandText): beside the folder and
// the program's name, a backslash, four quotes, a blank and %1 (8
// characters). So the folder may have at most 239 characters.
const size_t kMaxInstallDirForRegistry = kMaxPathChars - 8 - (sizeof(kProgramFileName) - 1);

// How long the target folders may be for a payload: the folder page's
// limits for the embedded payload (payload/folder_room.*), and the packer's
// for the default folders. longestTail: the longest PayloadEntryTail of the
// container. registry: the install folder also goes into the uninstall
// entry and the file-type commands.
size_t InstallFolderRoom(size_t longestTail, bool registry);
size_t WorkFolderRoom(size_t longestTail);

// The installer proposes its default folders to every user, so the packer
// refuses a payload that does not fit beneath them. Their lengths on the
// user's machine are not known when the payload is packed; this is the
// longest default folder the installer proposes on the Windows versions it
// supports (pages/folder_page.cpp makes them):
//   C:\Program Files (x86)\Orvelstane\Vantorel
// the program-files folder of a 32-bit program on 64-bit Windows (XP x64
// through 11) followed by the maker's suffix. It is also the default work
// folder before Vista (there the install folder); since Vista that is
// C:\ProgramData\Orvelstane\Vantorel, shorter. The folders have these
// English names on English and Russian Windows, every version; a localised
// XP may call its program-files folder something longer ("C:\Arquivos de
// programas" in Brazilian Portuguese), and an administrator may move it:
// there the folder page still refuses a default that does not fit.
const char kLongestProgramFilesFolder[] = "C:\\Program Files (x86)";
const size_t kLongestDefaultFolderChars = sizeof(kLongestProgramFilesFolder) - 1 + sizeof(kFolderSuffix) - 1;
