#include "payload/reparse_guard.h"

#include <cstring>

#include "payload/container_format.h"
#include "payload/payload_limits.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"

const char kReparsePointText[] =
    "Путь проходит через ссылку на другую папку (точку повторной обработки), которую создал не "
    "установщик; запись через неё запрещена, ничего не записано";

namespace {

bool KnownFolderStart(const char* path, const char* variable, char* start) {
  char folder[MAX_PATH];
  // A folder that 1251 cannot hold is no start: the check then begins at
  // the volume's root, which only checks more.
  DWORD length = GetEnvironmentVariable1251(variable, folder, MAX_PATH);
  if (length == 0 || !PathWithinFolder(path, folder)) return false;
  while (length > 3 && IsPathSeparator(folder[length - 1])) folder[--length] = 0;
  return CopyPath(start, folder) == S_OK;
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
    DWORD attributes = GetFileAttributes1251(part);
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

namespace {

bool IsLinkByPath(const char* path) {
  DWORD attributes = GetFileAttributes1251(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsLinkByHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

HoldResult HoldFolderChain(const char* folder, const char* start, HeldFolders* held, char* found) {
  held->count = 0;
  found[0] = 0;
  char from[MAX_PATH];
  if (start && start[0]) {
    if (CopyPath(from, start) != S_OK || !PathWithinFolder(folder, from)) return kHoldFailed;
  } else if (!ReparseCheckStart(folder, from)) {
    return kHoldFailed;
  }
  size_t length = std::strlen(folder);
  if (length > MAX_PATH - 1) return kHoldFailed;
  size_t at = std::strlen(from);
  while (at > 0 && IsPathSeparator(from[at - 1])) --at;
  char part[MAX_PATH];
  HoldResult result = kHoldHeld;
  // The start folder first (it is not checked: the system's own), then
  // each part below it.
  bool first = true;
  while (result == kHoldHeld) {
    if (!first) {
      while (IsPathSeparator(folder[at])) ++at;
      if (!folder[at]) break;
      while (folder[at] && !IsPathSeparator(folder[at])) ++at;
    }
    std::memcpy(part, folder, at);
    part[at] = 0;
    if (first && at == 2) CopyPath(part + 2, "\\");  // "C:" alone would be the current folder
    if (held->count == kMaxHeldFolders) {
      result = kHoldFailed;
      break;
    }
    // FILE_LIST_DIRECTORY takes part in the sharing rules (a handle that may
    // read attributes only would not), so without FILE_SHARE_DELETE nobody
    // can rename or delete the folder while it is held.
    HANDLE handle = CreateFile1251(part, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
    if (handle == INVALID_HANDLE_VALUE) {
      result = IsMissing(GetLastError()) ? kHoldMissing : kHoldFailed;
      break;
    }
    held->handles[held->count++] = handle;
    // Checked once held: the name can no longer be given to something else.
    if (!first && (IsLinkByHandle(handle) || IsLinkByPath(part))) {
      CopyPath(found, part);
      result = kHoldLink;
    }
    first = false;
  }
  if (result != kHoldHeld) ReleaseFolderChain(held);
  return result;
}

void ReleaseFolderChain(HeldFolders* held) {
  while (held->count > 0) CloseHandle(held->handles[--held->count]);
}

namespace {

// What lies at path before it is acted on: false, with the outcome in
// *result, when it is gone already, cannot be looked at, or is a link.
bool ThereToActOn(const char* path, char* found, DWORD* attributes, GuardedResult* result) {
  found[0] = 0;
  *attributes = GetFileAttributes1251(path);
  if (*attributes == INVALID_FILE_ATTRIBUTES) {
    *result = IsMissing(GetLastError()) ? kGuardedDone : kGuardedFailed;
    return false;
  }
  if (*attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    CopyPath(found, path);
    *result = kGuardedLink;
    return false;
  }
  return true;
}

}  // namespace

GuardedResult DeleteFileInHeldFolder(const char* path, char* found) {
  DWORD attributes;
  GuardedResult result;
  if (!ThereToActOn(path, found, &attributes, &result)) return result;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kGuardedFailed;
  if (DeleteFile1251(path)) return kGuardedDone;
  DWORD error = GetLastError();
  if (IsMissing(error)) return kGuardedDone;
  if (error == ERROR_ACCESS_DENIED && (attributes & FILE_ATTRIBUTE_READONLY)) {
    SetFileAttributes1251(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    if (DeleteFile1251(path)) return kGuardedDone;
  }
  return kGuardedFailed;
}

GuardedResult RemoveFolderInHeldFolder(const char* path, char* found) {
  DWORD attributes;
  GuardedResult result;
  if (!ThereToActOn(path, found, &attributes, &result)) return result;
  HANDLE handle = CreateFile1251(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 NULL, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, NULL);
  if (handle != INVALID_HANDLE_VALUE) {
    bool link = IsLinkByHandle(handle);
    CloseHandle(handle);
    if (link) {
      CopyPath(found, path);
      return kGuardedLink;
    }
  }
  // Fails on a folder that is not empty, which then stays: what lies in it
  // is not ours.
  RemoveDirectory1251(path);
  return kGuardedDone;
}
