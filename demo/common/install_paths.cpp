/*
 * Derives an installation's folders: the program's by cutting its path, the work folder by
 * resolving the stored workpath text against that folder.
 */
#include "demo/common/install_paths.h"

#include <cstring>

#include "payload/workpath.h"

void ParentFolder(const char* path, char* out) {
  const char* slash = std::strrchr(path, '\\');
  size_t length = slash ? static_cast<size_t>(slash - path) : 0;
  if (length >= kPathTextBytes) length = kPathTextBytes - 1;
  // memmove allows out to overlap path, so a path can be cut in place.
  std::memmove(out, path, length);
  out[length] = 0;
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
