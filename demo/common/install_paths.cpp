#include "demo/common/install_paths.h"

#include <windows.h>

#include <cstring>

#include "payload/workpath.h"
#include "shell/platform_text.h"

bool CopyPathText(char* out, const char* text) {
  size_t length = std::strlen(text);
  if (length >= kPathTextBytes) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, text, length + 1);
  return true;
}

void ParentFolder(const char* path, char* out) {
  const char* slash = std::strrchr(path, '\\');
  size_t length = slash ? static_cast<size_t>(slash - path) : 0;
  if (length >= kPathTextBytes) length = kPathTextBytes - 1;
  std::memmove(out, path, length);
  out[length] = 0;
}

bool SameText(const char* a, const char* b) {
  return SameNames1251(a, b);
}

bool ReadWorkFolder(const char* installDir, char* workDir, char* rawText) {
  workDir[0] = 0;
  if (rawText) rawText[0] = 0;
  char text[kPathTextBytes];
  size_t stored = 0;
  if (!ReadWorkpathText(installDir, text, &stored) || !ResolveStoredWorkpath(installDir, text, stored, workDir))
    return false;
  if (rawText) std::memcpy(rawText, text, stored + 1);
  return true;
}
