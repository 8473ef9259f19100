#include "payload/workpath.h"

#include <cstdio>
#include <cstring>

const char kWorkpathFileName[] = "workpath";

namespace {

// Bounded append, the same cut as the installer's AppendPath.
void Append(char* out, const char* text) {
  size_t n = std::strlen(out);
  while (*text && n < kMaxPathChars) out[n++] = *text++;
  out[n] = 0;
}

}  // namespace

void MakeWorkpathText(const char* installDir, const char* workDir, char* out) {
  size_t installLength = std::strlen(installDir);
  out[0] = 0;
  if (std::strncmp(workDir, installDir, installLength) == 0) {
    Append(out, ".");
    Append(out, workDir + installLength);
  } else {
    Append(out, workDir);
  }
}

void ResolveWorkpathText(const char* installDir, const char* text, char* out) {
  out[0] = 0;
  if (text[0] == '.') {
    Append(out, installDir);
    Append(out, text + 1);
  } else {
    Append(out, text);
  }
}

bool WorkpathFilePath(const char* installDir, char* out) {
  size_t length = std::strlen(installDir);
  if (length + 1 + std::strlen(kWorkpathFileName) > kMaxPathChars) {
    out[0] = 0;
    return false;
  }
  std::memcpy(out, installDir, length);
  out[length] = '\\';
  std::strcpy(out + length + 1, kWorkpathFileName);
  return true;
}

bool WriteWorkpathFile(const char* installDir, const char* workDir) {
  char path[kPathTextBytes];
  if (!WorkpathFilePath(installDir, path)) return false;
  char text[kPathTextBytes];
  MakeWorkpathText(installDir, workDir, text);
  std::FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  size_t length = std::strlen(text);
  bool written = std::fwrite(text, 1, length, file) == length;
  return std::fclose(file) == 0 && written;
}

bool ReadWorkpathText(const char* installDir, char* text, size_t* storedBytes) {
  text[0] = 0;
  *storedBytes = 0;
  char path[kPathTextBytes];
  if (!WorkpathFilePath(installDir, path)) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  // One byte more than a text may have, so that a longer file shows as such.
  char bytes[kPathTextBytes];
  size_t got = std::fread(bytes, 1, sizeof bytes, file);
  bool readable = !std::ferror(file);
  long length = 0;
  if (readable && std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  std::fclose(file);
  if (!readable || length < 0) return false;
  size_t kept = got < kMaxPathChars ? got : kMaxPathChars;
  std::memcpy(text, bytes, kept);
  text[kept] = 0;
  *storedBytes = size_t(length);
  return true;
}
