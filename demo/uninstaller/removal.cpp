#include "demo/uninstaller/removal.h"

#include <windows.h>

#include "shell/platform_text.h"

bool DeleteFileWhenReleased(const char* path) {
  // Longer than a second uninstaller started meanwhile waits for the guard
  // (kGuardWaitMs) before it is refused and lets the file go.
  for (int attempt = 0; attempt < 150; ++attempt) {
    if (DeleteFile1251(path)) return true;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
    Sleep(100);
  }
  return false;
}

bool FolderExists(const char* folder) {
  DWORD attributes = GetFileAttributes1251(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
