// The "workpath" file on disk. Its text is written and read as the bytes
// it holds, 1251 like every text of the installer.
#include "payload/workpath.h"

#include <windows.h>

#include <cstring>

#include "shell/platform_text.h"

bool WriteWorkpathFile(const char* installDir, const char* workDir) {
  char path[kPathTextBytes];
  if (!WorkpathFilePath(installDir, path)) return false;
  char text[kPathTextBytes];
  MakeWorkpathText(installDir, workDir, text);
  HANDLE file = CreateFile1251(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD length = DWORD(std::strlen(text));
  DWORD written = 0;
  bool whole = WriteFile(file, text, length, &written, NULL) && written == length;
  return CloseHandle(file) && whole;
}

bool ReadWorkpathText(const char* installDir, char* text, size_t* storedBytes) {
  text[0] = 0;
  if (storedBytes) *storedBytes = 0;
  char path[kPathTextBytes];
  if (!WorkpathFilePath(installDir, path)) return false;
  HANDLE file = CreateFile1251(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One byte more than a text may have, so that a longer file shows as such.
  char bytes[kPathTextBytes];
  DWORD got = 0;
  LARGE_INTEGER length;
  bool readable = ReadFile(file, bytes, sizeof bytes, &got, NULL) && GetFileSizeEx(file, &length);
  CloseHandle(file);
  if (!readable) return false;
  size_t kept = got < kMaxPathChars ? got : kMaxPathChars;
  std::memcpy(text, bytes, kept);
  text[kept] = 0;
  if (storedBytes) *storedBytes = size_t(length.QuadPart);
  return true;
}
