#include "payload/folder_room.h"

#include <cstdio>
#include <cstring>

#include "payload/payload_limits.h"

namespace {

// The payload's longest tail, or 0 when the container cannot be had (the
// worker then reports the missing resource itself).
size_t LongestTailOf(int id) {
  HRSRC found = FindResourceA(NULL, MAKEINTRESOURCEA(id), "Binary");
  HGLOBAL loaded = found ? LoadResource(NULL, found) : NULL;
  const void* container = loaded ? LockResource(loaded) : NULL;
  return container ? PayloadLongestTail(container) : 0;
}

bool FolderFits(HWND owner, const char* folder, size_t limit) {
  if (FolderTextLength(folder) <= limit) return true;
  char message[MAX_PATH + 200];
  std::snprintf(message, sizeof(message), "Слишком длинный путь к папке:\n%s\nДопустимо не более %u символов",
                folder, (unsigned)limit);
  MessageBoxA(owner, message, "Ошибка", MB_OK);
  return false;
}

}  // namespace

size_t MaxInstallFolderChars(bool registry) {
  // "\workpath" and "\Vantorel.exe" are joined to the install folder too.
  size_t tail = LongestTailOf(109);
  if (tail < std::strlen("\\Vantorel.exe")) tail = std::strlen("\\Vantorel.exe");
  size_t limit = MaxTargetForTail(tail);
  if (registry && limit > kMaxInstallDirForRegistry) limit = kMaxInstallDirForRegistry;
  return limit;
}

size_t MaxWorkFolderChars() {
  return MaxTargetForTail(LongestTailOf(110));
}

bool TargetFoldersFit(HWND owner, const char* installDir, const char* workDir, bool registry) {
  return FolderFits(owner, installDir, MaxInstallFolderChars(registry)) &&
         FolderFits(owner, workDir, MaxWorkFolderChars());
}
