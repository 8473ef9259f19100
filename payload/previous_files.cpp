#include "payload/previous_files.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "payload/payload_limits.h"
#include "shell/path_text.h"
#include "shell/platform_text.h"
#include "shell/state.h"

namespace {

// ".vantorel-old", then ".vantorel-old1" to ".vantorel-old9": a name of
// the first kind may be left by a run that was ended by force, and must not
// be overwritten, since it may hold the only intact copy.
const int kKeptNames = 10;

bool KeptName(const char* path, int n, char* name) {
  char digit[2] = {char('0' + n), 0};
  return CopyPath(name, path) == S_OK && AppendPath(name, kKeptSuffix) == S_OK &&
         (n == 0 || AppendPath(name, digit) == S_OK);
}

void AppendLine(char* text, size_t bytes, const char* line) {
  size_t used = std::strlen(text);
  if (used + 1 >= bytes) return;
  std::snprintf(text + used, bytes - used, "%s%s", used ? "\n" : "", line);
}

// Whether found, a name in the folder of path, is one of the kept names
// this installer gives path's file: its name, the suffix, at most a digit.
bool IsKeptNameOf(const char* path, const char* found) {
  char name[MAX_PATH];
  if (!KeptName(PathFindFileName1251(path), 0, name)) return false;
  size_t length = std::strlen(name);
  size_t foundLength = std::strlen(found);
  if (foundLength != length && !(foundLength == length + 1 && found[length] >= '1' && found[length] <= '9'))
    return false;
  char head[MAX_PATH];
  CopyPath(head, found);
  head[length] = 0;
  return SameNames1251(head, name);
}

}  // namespace

bool KeepPreviousFile(const char* path, char* aside) {
  aside[0] = 0;
  DWORD attributes = GetFileAttributes1251(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  // A folder of that name is not replaced; opening the file then fails and
  // says so.
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return true;
  // Nor is a read-only file: Windows refuses to write it, and renaming it
  // aside would only go round that.
  if (attributes & FILE_ATTRIBUTE_READONLY) return false;
  for (int n = 0; n < kKeptNames; ++n) {
    char name[MAX_PATH];
    if (!KeptName(path, n, name)) return false;
    // Without MOVEFILE_REPLACE_EXISTING: a taken name is never overwritten,
    // and the test for it is the rename itself.
    if (MoveFileEx1251(path, name, 0)) {
      CopyPath(aside, name);
      return true;
    }
    DWORD error = GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

bool RollBackFiles(char* unrestored, size_t bytes) {
  unrestored[0] = 0;
  bool restored = true;
  // Latest first: a path written twice in one run gets back, step by step,
  // what it held before the first write.
  for (int i = g_extractedCount - 1; i >= 0; --i) {
    DeleteFile1251(g_extractedFiles[i]);
    if (!g_keptFiles[i][0]) continue;
    if (!MoveFileEx1251(g_keptFiles[i], g_extractedFiles[i], MOVEFILE_REPLACE_EXISTING)) {
      restored = false;
      AppendLine(unrestored, bytes, g_extractedFiles[i]);
    }
  }
  return restored;
}

namespace {

// The length of path's folder part, its last backslash included.
size_t FolderPartLength(const char* path) {
  return size_t(PathFindFileName1251(path) - path);
}

// Deletes the kept names, in the folder of its first folderLength
// characters, of the written files first to end - 1.
void DropKeptFilesOfFolder(int first, int end, size_t folderLength) {
  char folder[MAX_PATH];
  CopyPath(folder, g_extractedFiles[first]);
  folder[folderLength] = 0;
  char pattern[MAX_PATH];
  if (CopyPath(pattern, folder) != S_OK || AppendPath(pattern, "*") != S_OK ||
      AppendPath(pattern, kKeptSuffix) != S_OK || AppendPath(pattern, "*") != S_OK)
    return;
  FindData1251 found;
  HANDLE search = FindFirstFile1251(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // Only the names this installer gives the files it wrote; the pattern
    // matches more. Those are 1251 names: one that 1251 cannot hold is not.
    for (int i = first; found.nameIs1251 && i < end; ++i) {
      if (!IsKeptNameOf(g_extractedFiles[i], found.name)) continue;
      char kept[MAX_PATH];
      if (CopyPath(kept, folder) == S_OK && AppendPath(kept, found.name) == S_OK && !DeleteFile1251(kept))
        MoveFileEx1251(kept, NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
      break;
    }
  } while (FindNextFile1251(search, &found));
  FindClose(search);
}

}  // namespace

void DropKeptFiles() {
  // The written files come folder by folder; one search of each folder
  // finds every kept name in it. A search a file would read the folder once
  // for each of its files, and most folders hold no kept file at all.
  for (int first = 0; first < g_extractedCount;) {
    size_t folderLength = FolderPartLength(g_extractedFiles[first]);
    int end = first + 1;
    while (end < g_extractedCount && FolderPartLength(g_extractedFiles[end]) == folderLength &&
           std::strncmp(g_extractedFiles[end], g_extractedFiles[first], folderLength) == 0)
      ++end;
    DropKeptFilesOfFolder(first, end, folderLength);
    first = end;
  }
}
