#include "payload/workpath.h"

#include <cstring>

namespace {

const size_t kCapacity = 260;

// Bounded append without the Windows headers, so that the host tests build
// this file too; same cut as AppendPath.
void Append(char* out, const char* text) {
  size_t n = std::strlen(out);
  while (*text && n < kCapacity - 1) out[n++] = *text++;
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
