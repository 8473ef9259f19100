#include "payload/reparse_guard.h"

#include <cstring>

#include "payload/container_format.h"
#include "payload/payload_limits.h"
#include "shell/path_text.h"

const char kReparsePointText[] =
    "Путь проходит через ссылку на другую папку (точку повторной обработки), которую создал не "
    "установщик; запись через неё запрещена, ничего не записано";

namespace {

bool KnownFolderStart(const char* path, const char* variable, char* start) {
  char folder[MAX_PATH];
  DWORD length = GetEnvironmentVariableA(variable, folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH || !PathWithinFolder(path, folder)) return false;
  while (length > 3 && IsPathSeparator(folder[length - 1])) folder[--length] = 0;
  return CopyPath(start, folder) == S_OK;
}

// "C:\" or "\\server\share\"; the length of that root, or 0.
size_t VolumeRootLength(const char* path) {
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

}  // namespace

bool ReparseCheckStart(const char* path, char* start) {
  start[0] = 0;
  if (KnownFolderStart(path, "ALLUSERSPROFILE", start) || KnownFolderStart(path, "TEMP", start)) return true;
  size_t root = VolumeRootLength(path);
  if (root == 0 || root >= MAX_PATH) return false;
  std::memcpy(start, path, root);
  start[root] = 0;
  return true;
}

bool FreeOfReparsePoints(const char* path, char* found) {
  found[0] = 0;
  char start[MAX_PATH];
  if (std::strlen(path) > MAX_PATH - 1) {
    CopyPath(found, path);
    return false;
  }
  // A relative path (none of the installer's is) has no known folder to be
  // checked from.
  if (!ReparseCheckStart(path, start)) return true;
  // Each part after the start, growing one component at a time.
  size_t at = std::strlen(start);
  while (IsPathSeparator(path[at])) ++at;
  char part[MAX_PATH];
  while (path[at]) {
    while (path[at] && !IsPathSeparator(path[at])) ++at;
    std::memcpy(part, path, at);
    part[at] = 0;
    DWORD attributes = GetFileAttributesA(part);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      CopyPath(found, part);
      return false;
    }
    while (IsPathSeparator(path[at])) ++at;
  }
  return true;
}

bool ContainerFreeOfReparsePoints(const void* container, uint32_t count, const char* targetFolder, char* found) {
  found[0] = 0;
  for (uint32_t i = 0; i < count; ++i) {
    PayloadEntry entry;
    PayloadReadEntry(container, i, &entry);
    entry.sourcePath[kPayloadTextBytes - 1] = 0;
    entry.relativeDir[kPayloadTextBytes - 1] = 0;
    char path[MAX_PATH];
    // A path that does not fit is the extraction's to refuse; the part that
    // fits is checked all the same.
    CopyPath(path, targetFolder);
    AppendPath(path, entry.relativeDir);
    AppendPath(path, PayloadFileName(entry));
    if (!FreeOfReparsePoints(path, found)) return false;
  }
  return true;
}
