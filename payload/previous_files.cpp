#include "payload/previous_files.h"

#include <windows.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstring>

#include "payload/payload_limits.h"
#include "shell/path_text.h"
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

}  // namespace

bool KeepPreviousFile(const char* path, char* aside) {
  aside[0] = 0;
  DWORD attributes = GetFileAttributesA(path);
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
    if (MoveFileExA(path, name, 0)) {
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
    DeleteFileA(g_extractedFiles[i]);
    if (!g_keptFiles[i][0]) continue;
    if (!MoveFileExA(g_keptFiles[i], g_extractedFiles[i], MOVEFILE_REPLACE_EXISTING)) {
      restored = false;
      AppendLine(unrestored, bytes, g_extractedFiles[i]);
    }
  }
  return restored;
}

void DropKeptFiles() {
  for (int i = 0; i < g_extractedCount; ++i) {
    // One search a file rather than a test of each of its ten names: most
    // files have none, and every file-system call is a round trip.
    char pattern[MAX_PATH];
    if (!KeptName(g_extractedFiles[i], 0, pattern) || AppendPath(pattern, "*") != S_OK) continue;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    char names[kKeptNames][MAX_PATH];
    for (int n = 0; n < kKeptNames; ++n)
      if (!KeptName(g_extractedFiles[i], n, names[n])) names[n][0] = 0;
    do {
      // Only the names this installer gives; the pattern matches more.
      for (int n = 0; n < kKeptNames; ++n) {
        if (!names[n][0] || lstrcmpiA(PathFindFileNameA(names[n]), found.cFileName) != 0) continue;
        if (!DeleteFileA(names[n])) MoveFileExA(names[n], NULL, MOVEFILE_DELAY_UNTIL_REBOOT);
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
}
