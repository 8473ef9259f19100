/*
 * Applies the bounded copy, append and join to the installer's fixed path buffers and turns the
 * result into an HRESULT. No caller passes a capacity, so a destination must really hold
 * kPathTextBytes bytes, or kWidePathChars characters for AppendPathW.
 */
#include "shell/path_text.h"

#include <cstdio>
#include <cstring>

#include "payload/payload_limits.h"
#include "shell/bounded_text.h"
#include "shell/platform_text.h"

namespace {

HRESULT Status(BoundedResult result) {
  switch (result) {
    case kBoundedFitted:
      return S_OK;
    case kBoundedCut:
      return STRSAFE_E_INSUFFICIENT_BUFFER;
    case kBoundedUnterminated:
      break;
  }
  return E_INVALIDARG;
}

}  // namespace

HRESULT CopyPath(char* destination, const char* source) {
  return Status(BoundedCopy(destination, source, kPathTextBytes));
}

HRESULT AppendPath(char* destination, const char* source) {
  return Status(BoundedAppend(destination, source, kPathTextBytes));
}

HRESULT AppendPathW(wchar_t* destination, const wchar_t* source) {
  return Status(BoundedAppend(destination, source, kWidePathChars));
}

bool JoinPath(char* out, const char* folder, const char* name) {
  return BoundedJoin(out, folder, name, kPathTextBytes);
}

bool PathExists(const char* path) { return GetFileAttributes1251(path) != INVALID_FILE_ATTRIBUTES; }

void AppendLine(char* text, size_t bytes, const char* line) {
  size_t used = std::strlen(text);
  // With one byte left there is room for the terminator alone, so the line is dropped whole.
  if (used + 1 >= bytes) return;
  std::snprintf(text + used, bytes - used, "%s%s", used ? "\n" : "", line);
}

bool PathWithinFolder(const char* path, const char* folder) {
  size_t length = std::strlen(folder);
  while (length > 0 && IsPathSeparator(folder[length - 1])) --length;
  if (length == 0 || std::strlen(path) < length || !SameNames1251(path, length, folder, length)) return false;
  // The match must end where a part ends: "C:\ProgramData" has 14 characters, so index 14 of path
  // must be a separator or the terminator.
  return path[length] == 0 || IsPathSeparator(path[length]);
}
