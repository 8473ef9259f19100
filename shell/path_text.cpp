#include "shell/path_text.h"

#include <cstring>

#include "payload/payload_limits.h"
#include "shell/platform_text.h"

namespace {

template <typename Char>
HRESULT BoundedCopy(Char* destination, const Char* source, int capacity) {
  int n = 0;
  while (n < capacity && source[n]) {
    destination[n] = source[n];
    ++n;
  }
  if (n < capacity) {
    destination[n] = 0;
    return S_OK;
  }
  destination[capacity - 1] = 0;
  return STRSAFE_E_INSUFFICIENT_BUFFER;
}

template <typename Char>
HRESULT BoundedAppend(Char* destination, const Char* source, int capacity) {
  int n = 0;
  while (n < capacity && destination[n]) ++n;
  if (n == capacity) return E_INVALIDARG;
  return BoundedCopy(destination + n, source, capacity - n);
}

}  // namespace

HRESULT CopyPath(char* destination, const char* source) {
  return BoundedCopy(destination, source, kPathBufferChars);
}

HRESULT AppendPath(char* destination, const char* source) {
  return BoundedAppend(destination, source, kPathBufferChars);
}

HRESULT AppendPathW(wchar_t* destination, const wchar_t* source) {
  return BoundedAppend(destination, source, kWidePathChars);
}

bool PathWithinFolder(const char* path, const char* folder) {
  size_t length = std::strlen(folder);
  while (length > 0 && IsPathSeparator(folder[length - 1])) --length;
  if (length == 0 || std::strlen(path) < length || !SameNames1251(path, length, folder, length)) return false;
  return path[length] == 0 || IsPathSeparator(path[length]);
}
