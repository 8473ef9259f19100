#include "demo/common/install_paths.h"

#include <windows.h>

#include <cstring>

#include "payload/workpath.h"
#include "shell/platform_text.h"

bool CopyPathText(char* out, const char* text) {
  size_t length = std::strlen(text);
  if (length >= kPathCapacity) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, text, length + 1);
  return true;
}

bool JoinPath(char* out, const char* folder, const char* name) {
  size_t folderLength = std::strlen(folder);
  bool needsSeparator = folderLength > 0 && folder[folderLength - 1] != '\\';
  size_t total = folderLength + (needsSeparator ? 1 : 0) + std::strlen(name);
  if (total >= kPathCapacity) {
    out[0] = 0;
    return false;
  }
  // folder may be out itself, so move it first.
  std::memmove(out, folder, folderLength);
  size_t at = folderLength;
  if (needsSeparator) out[at++] = '\\';
  std::strcpy(out + at, name);
  return true;
}

const char* FileNamePart(const char* path) {
  const char* slash = std::strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

void ParentFolder(const char* path, char* out) {
  const char* slash = std::strrchr(path, '\\');
  size_t length = slash ? static_cast<size_t>(slash - path) : 0;
  if (length >= kPathCapacity) length = kPathCapacity - 1;
  std::memmove(out, path, length);
  out[length] = 0;
}

void StripTrailingBackslashes(char* path) {
  size_t length = std::strlen(path);
  while (length > 0 && path[length - 1] == '\\') {
    // "C:\" is a folder of its own; "C:" would mean the drive's current folder.
    if (length == 3 && path[1] == ':') break;
    path[--length] = 0;
  }
}

bool SameText(const char* a, const char* b) {
  return SameNames1251(a, b);
}

bool SameFolder(const char* a, const char* b) {
  char left[kPathCapacity];
  char right[kPathCapacity];
  if (!CopyPathText(left, a) || !CopyPathText(right, b)) return false;
  StripTrailingBackslashes(left);
  StripTrailingBackslashes(right);
  return left[0] != 0 && SameText(left, right);
}

bool EndsWithText(const char* text, const char* suffix) {
  size_t textLength = std::strlen(text);
  size_t suffixLength = std::strlen(suffix);
  return textLength >= suffixLength && SameText(text + textLength - suffixLength, suffix);
}

bool ReadWorkFolder(const char* installDir, char* workDir, char* rawText) {
  workDir[0] = 0;
  if (rawText) rawText[0] = 0;
  char text[kPathCapacity];
  size_t stored = 0;
  if (!ReadWorkpathText(installDir, text, &stored) || !ResolveStoredWorkpath(installDir, text, stored, workDir))
    return false;
  if (rawText) std::memcpy(rawText, text, stored + 1);
  return true;
}
